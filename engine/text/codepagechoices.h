#pragma once

#include <QList>
#include <QString>

#include <optional>

// The code pages the rule editors offer for a site's pages and for publishing, in the order the lists show
// them: the caption and the code page stored. The last entry, "用户自定义..." with the value 1, stands for
// the number the user types into the rule's own field (usercodepage).
struct CodePageChoice
{
    QString caption;
    int codePage;
};

namespace CodePageChoices {

constexpr int UserDefined = 1;

// The 81 entries from "UTF-8" to "用户自定义...".
const QList<CodePageChoice> &all();

// The test of a user-defined code page: nullopt when the text is no integer (nothing to test), else
// whether a converter here serves it.
std::optional<bool> testUserCodePage(const QString &text);

} // namespace CodePageChoices

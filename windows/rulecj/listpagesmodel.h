#pragma once

#include "engine/rules/pageconfig.h"

#include <QString>
#include <QStringList>

#include <optional>

// The multi-level list pages of the collection-rule editor (sub-page "多层列表") without widgets: the working
// text CjListPages (a JSON array, stored as the rule's mlistpages when the rule is saved) and what the
// page's buttons do to it. A text that is no array shows no pages; a save then starts a new array.
class ListPagesModel
{
public:
    // What "保存" found wrong: the message and that the name field is to be focused.
    struct SaveFault
    {
        QString message;
    };

    const QString &text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }

    // The names in document order; a page without a name shows "新列表页".
    QStringList names() const;
    int count() const;
    // The page at index with its defaults (sort 0, num 0); nullopt outside the list.
    std::optional<TListPage> page(int index) const;
    bool isLast(int index) const { return index >= 0 && index == count() - 1; }

    // "新列表页" followed by the smallest number from 1 that no page's name is.
    QString nextNewName() const;
    // Appends a page with a new name and empty rules (no sort, no num: they read as 0); returns its index.
    int addPage();
    // Deletes the page when it is the last one; false for any other index (nothing changes).
    bool deleteLastPage(int index);

    // Checks and stores the fields of the page at index ("保存"): the trimmed name must not be empty, hold
    // no more than 20 characters nor be another page's name. The page takes the name as typed; an index
    // outside the list appends a page.
    std::optional<SaveFault> save(int index, const TListPage &fields);

private:
    QString m_text;
};

/*
 * Checks a name in two steps: blank names and control characters fail for every kind, then the
 * kind picks which reserved marks to look for. The name itself is not changed.
 */
#include "engine/rules/names.h"

namespace {

bool isControl(QChar c)
{
    // Line and paragraph separators break a name over lines as surely as CR and LF do.
    return c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
           c.category() == QChar::Separator_Paragraph;
}

} // namespace

bool IsValidConfigName(const QString &name, NameKind kind)
{
    if (name.trimmed().isEmpty())
        return false;
    for (const QChar c : name)
        if (isControl(c))
            return false;
    switch (kind) {
    case NameKind::CleaningGroup:
        return !name.contains(QLatin1String("<@")) && !name.contains(QLatin1String("@>"));
    case NameKind::PageOrItem:
        if (name.contains(u'\''))
            return false;
        // Page and item names must also pass the test below, so "a/b" fails here as it does for
        // rules.
        [[fallthrough]];
    case NameKind::RuleOrGroup:
        for (const QChar c : name)
            if (QStringView(u"<>=[]/@%").contains(c))
                return false;
        return true;
    }
    return false;
}

/*
 * Turns the dialog's fields into one result string by mode, and checks counter texts. Both paths
 * trim with the same helper, so a number accepted with blanks around it is also written without
 * them.
 */
#include "gui/inputresult.h"

#include <algorithm>

namespace {
// Blanks and control characters off both ends (an ideographic blank is text here).
QString trimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Codes 0 to 32 count as blank, so tabs and line breaks go too; U+3000 lies above and stays.
    while (first < last && text.at(first).unicode() <= u' ')
        ++first;
    while (last > first && text.at(last - 1).unicode() <= u' ')
        --last;
    return text.mid(first, last - first);
}

QString memoText(const QString &text)
{
    return QString(text).replace(u'\n', QStringLiteral("\r\n"));
}
} // namespace

QString InputDialogResult(int mode, const InputFields &fields)
{
    switch (mode) {
    case 2:
        return memoText(fields.msgmult);
    case 3:
    case 4: {
        const bool loop = mode == 4 || fields.loop;
        const QString start = trimBlanks(fields.start);
        // %2 stands twice, so the start value also closes the text: start 1, end 9, step 2 without
        // loop gives "noloop,1,9,2,1".
        return QStringLiteral("%1,%2,%3,%4,%2")
            .arg(loop ? QStringLiteral("loop") : QStringLiteral("noloop"), start, trimBlanks(fields.end),
                 QString::number(fields.step));
    }
    case 5:
        return memoText(fields.msgtime);
    case 6: {
        const qint64 low = std::min(fields.minimum, fields.maximum);
        const qint64 high = std::max(fields.minimum, fields.maximum);
        // The order of entry does not matter: 5 and 3 give "3-5", 4 and 4 give "4".
        return low == high ? QString::number(low) : QString::number(low) + u'-' + QString::number(high);
    }
    case 7:
        return fields.picked;
    case 8: {
        QString characters = trimBlanks(memoText(fields.msgrndstr));
        characters.remove(u'<').remove(u'>');
        return QString::number(fields.shortest) + u'-' + QString::number(fields.longest) + u',' + characters;
    }
    default:
        return fields.msg;
    }
}

bool IsInt64Text(const QString &text)
{
    const QString trimmed = trimBlanks(text);
    if (trimmed.isEmpty())
        return false;
    bool ok = false;
    // ok also turns false when the number overflows 64 bits.
    trimmed.toLongLong(&ok, 10);
    return ok;
}

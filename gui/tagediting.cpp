/*
 * Supports the editing of tag texts: finds the next free item data tag, reports misplaced tag
 * brackets as a message with a zero-based position, supplies help texts and expands a value
 * template into a short preview. The fault functions share one bracket checker and differ in the
 * kind of check, the message and what they test after it. A preview passes through three stages in
 * a fixed order: its cost is estimated from the template alone, a template within the limits is
 * expanded, and the result is cut to a size fit for showing. Nothing is kept between calls.
 */
#include "gui/tagediting.h"

#include "engine/rules/tagcheck.h"
#include "engine/rules/valuetemplate.h"

#include <QStringList>

#include <algorithm>

namespace {
const QString Indent = QStringLiteral("　　");
const QString CrLf = QStringLiteral("\r\n");

// The longest random string the value templates draw.
constexpr qint64 LongestRandomString = 100000;
// A time format code gives at most this many characters (the Unix time "u": ten digits).
constexpr qsizetype TimeCodeGrowth = 10;
// Templates longer than this are not previewed: expanding is quadratic in their tags.
constexpr qsizetype PreviewTemplateLimit = 20000;

QString example(const QString &label, const QString &value)
{
    return Indent + label + u'"' + value + u'"';
}

// Counts matches that do not overlap, ignoring case. tagStart must not be empty: the search would
// then resume at the same place and never end.
qsizetype countNoCase(const QString &text, const QString &tagStart)
{
    qsizetype count = 0;
    for (qsizetype at = text.indexOf(tagStart, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(tagStart, at + tagStart.size(), Qt::CaseInsensitive))
        ++count;
    return count;
}

// The longest string a "<%rs=min-max,characters%>" value can draw; 0 when it cannot be read (it then
// stays as written).
qint64 longestDrawn(const QString &value)
{
    const QString trimmed = value.trimmed();
    const qsizetype comma = trimmed.indexOf(u',');
    if (comma < 0)
        return 0;
    // The minus sign is purely a separator here, so a bound cannot be negative: "-5-20" reads as 5
    // and 20. With a single bound, as in "5-", the length counts as unreadable.
    const QStringList bounds = trimmed.left(comma).split(u'-', Qt::SkipEmptyParts);
    if (bounds.size() < 2)
        return 0;
    bool lowOk = false;
    bool highOk = false;
    const qint64 low = bounds.at(0).trimmed().toLongLong(&lowOk);
    const qint64 high = bounds.at(1).trimmed().toLongLong(&highOk);
    if (!lowOk || !highOk)
        return 0;
    // The larger bound counts whichever way round they are written: "20-5,abc" and "5-20,abc" both
    // give 20.
    return std::clamp(std::max(low, high), qint64(0), LongestRandomString);
}

// Turns the CR LF separated values into lines ending in a plain line feed, shortening each long
// line by itself and stopping before the first line that would exceed the total.
QString fitForShowing(const QString &values)
{
    QString shown;
    const QStringList lines = values.split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // Text that ends in CR LF leaves an empty last piece when split. It is no value, so "a",
        // CR LF, "b", CR LF shows two lines; empty values before it are kept.
        if (i == lines.size() - 1 && line.isEmpty())
            break;
        if (line.size() > PreviewLineLimit)
            line = line.left(PreviewLineLimit) + PreviewCutMark;
        // The line that does not fit is dropped whole. What was gathered so far ends in a line
        // feed, so after earlier lines the mark stands on a line of its own. The mark itself is
        // not counted against the limit.
        if (shown.size() + line.size() > PreviewTotalLimit)
            return shown + PreviewCutMark;
        shown += line + u'\n';
    }
    if (shown.endsWith(u'\n'))
        shown.chop(1);
    return shown;
}
} // namespace

const QString PreviewCutMark = QStringLiteral("……（以下省略）");
const QString PreviewTooLarge = QStringLiteral("（内容过多，不作预览）");

// Returns the lowest numbered tag the text does not hold yet, filling gaps: with 1 and 3 present
// it gives "<%itemdata2%>". The form without a number counts as number 1. The result is empty once
// all nine are in use.
QString NextItemDataTag(const QString &text)
{
    for (int number = 1; number <= 9; ++number) {
        const QString tag = QStringLiteral("<%itemdata%1%>").arg(number);
        const bool held = text.contains(tag, Qt::CaseInsensitive) ||
                          (number == 1 && text.contains(QStringLiteral("<%itemdata%>"), Qt::CaseInsensitive));
        if (!held)
            return tag;
    }
    return QString();
}

bool HoldsTagStart(const QString &text, const QString &tagStart)
{
    return text.contains(tagStart, Qt::CaseInsensitive);
}

// The checker's X is one-based and zero or less when it found nothing; the fault carries a
// zero-based offset, so X = 5 becomes 4. Y is passed on unchanged.
std::optional<TagFault> TagFaultOf(const QString &text, int kind, const QString &message)
{
    const TPosMsg found = CheckTemplateMarkers(text, kind);
    if (found.X <= 0)
        return std::nullopt;
    return TagFault{message, found.X - 1, found.Y};
}

// Mode 1 reports a fixed message, mode 3 appends the checker's own explanation to it. Any other
// mode reports no fault, whatever the text holds.
std::optional<TagFault> TagEditorFault(int mode, const QString &text)
{
    if (mode == 1)
        return TagFaultOf(text, 1, QStringLiteral("标记使用错误，请修改"));
    if (mode == 3) {
        const TPosMsg found = CheckTemplateMarkers(text, 3);
        if (found.X <= 0)
            return std::nullopt;
        return TagFault{QStringLiteral("标记使用错误") + found.Msg, found.X - 1, found.Y};
    }
    return std::nullopt;
}

std::optional<TagFault> ParameterValueFault(const QString &text)
{
    const QString message = QStringLiteral("标记使用错误，请修改");
    if (std::optional<TagFault> fault = TagFaultOf(text, 2, message))
        return fault;
    // The bracket check lets a last "<%" go unclosed, as page texts may end so; a value would be sent with
    // the broken tag in it.
    const qsizetype opening = text.lastIndexOf(QStringLiteral("<%"));
    // Searching from opening + 2 keeps the "%" of the opener from serving as part of the closer,
    // so "<%>" counts as unclosed. The fault runs from the opener to the end of the text:
    // "ab<%r=1-9" gives offset 2 and length 7.
    if (opening >= 0 && text.indexOf(QStringLiteral("%>"), opening + 2) < 0)
        return TagFault{message, int(opening), int(text.size() - opening)};
    return std::nullopt;
}

namespace TagHelp {
// The flag changes only the numbers before the four format examples; the wording is the same
// either way.
QString randomPick(bool numbered)
{
    const QString number[] = {
        numbered ? QStringLiteral("1、") : QString(), numbered ? QStringLiteral("2、") : QString(),
        numbered ? QStringLiteral("3、") : QString(), numbered ? QStringLiteral("4、") : QString()};
    return QStringList{
        QStringLiteral("随机取值标记"),
        Indent + QStringLiteral("用于从指定范围获得随机值。"),
        QString(),
        QStringLiteral("填写说明"),
        QString(),
        Indent + QStringLiteral("在编辑栏里填写取值范围，多个取值以英文逗号分隔。"),
        example(number[0] + QStringLiteral("数字范围取值格式示例："), QStringLiteral("1-99")),
        example(number[1] + QStringLiteral("字符范围取值格式示例："), QStringLiteral("a-z 或 A-Z")),
        example(number[2] + QStringLiteral("关键词取值格式示例："), QStringLiteral("abc,9527,中国")),
        example(number[3] + QStringLiteral("混合取值格式示例："), QStringLiteral("1-99,a-z,A-Z,中国"))}
        .join(CrLf);
}

// The character range line is put together without example(), because it quotes two values
// separately where example() puts one pair of quotes around the whole.
QString notEqual()
{
    return QStringList{QStringLiteral("非等式标记"),
                       Indent + QStringLiteral("当原文不等于指定取值之一时，将全部被替换为新值。"),
                       Indent +
                           QStringLiteral("此标记只能独立使用，使用此标记的规则中不能含有其他字符或标记。"),
                       QString(),
                       QStringLiteral("填写说明"),
                       QString(),
                       Indent + QStringLiteral("在编辑栏里填写取值范围，多个取值以英文逗号分隔："),
                       example(QStringLiteral("数字范围取值格式示例："), QStringLiteral("1-99")),
                       Indent + QStringLiteral("字符范围取值格式示例：\"a-z\" 或 \"A-Z\""),
                       example(QStringLiteral("关键词取值格式示例："), QStringLiteral("abc,9527,中国")),
                       example(QStringLiteral("混合取值格式示例："), QStringLiteral("1-99,a-z,A-Z,中国"))}
        .join(CrLf);
}

QString time()
{
    return QStringList{
        QStringLiteral("时间标记"), Indent + QStringLiteral("用于获得系统当前时间。"),
        Indent +
            QStringLiteral("点击按钮在编辑栏插入对应时间符号，可在编辑栏填写其他文字组合成时间格式字符串。")}
        .join(CrLf);
}

QString randomPosition()
{
    return QStringList{QStringLiteral("随机定位标记"),
                       Indent + QStringLiteral("通常用于向原文随机位置插入内容。"),
                       Indent + QStringLiteral("本标记可以独立使用，也可以插入规则使用。")}
        .join(CrLf);
}

QString randomString()
{
    const QString lower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    const auto value = [](const QString &characters) -> QString {
        return Indent + u'"' + characters + QStringLiteral("\"。");
    };
    return QStringList{QStringLiteral("随机字符串标记"),
                       Indent + QStringLiteral("用于生成一定长度的随机字符串。"),
                       QString(),
                       QStringLiteral("填写说明"),
                       Indent + QStringLiteral("在编辑栏填入字母、数字、中文等字符，不支持尖括号。"),
                       Indent + QStringLiteral("1、数字字符串示例："),
                       value(QStringLiteral("0123456789")),
                       Indent + QStringLiteral("2、小写字母字符串示例："),
                       value(lower),
                       Indent + QStringLiteral("3、大小写字母混合字符串示例："),
                       value(lower + lower.toUpper()),
                       Indent + QStringLiteral("4、中文阿拉伯数字混合符串示例："),
                       value(QStringLiteral("零一二三四五六七八九0123456789"))}
        .join(CrLf);
}

QString itemReference()
{
    return QStringList{QStringLiteral("数据项标记"),
                       Indent + QStringLiteral("用于引用对应采集规则中的数据项。"),
                       Indent + QStringLiteral("注：数据项名称不是用于发布的参数名。")}
        .join(CrLf);
}
} // namespace TagHelp

// Unlike the help texts, which show just what goes between the brackets, this shows complete tags,
// with a blank line between entries.
QString RandomPickTooltip()
{
    return QStringList{QStringLiteral("随机值标记，用于从指定范围获得随机值。"),
                       QStringLiteral("数字范围取值格式示例：<%r=1-99%>"),
                       QStringLiteral("字符范围取值格式示例：<%r=a-z%>、<%r=A-Z%>"),
                       QStringLiteral("关键词取值格式示例：<%r=abc,9527,中国%>"),
                       QStringLiteral("混合取值格式示例：<%r=1-99,a-z,A-Z,中国%>")}
        .join(QStringLiteral("\n\n"));
}

// Estimates the characters copied while expanding, as the expanded length times the passes over
// it. For "<%rs=5-20,abc%>" that is 15 characters written plus 20 drawn, times 2 for one tag and
// the final copy, so 70.
qsizetype PreviewWorkEstimate(const QString &valueTemplate)
{
    const bool timeTags = HoldsTagStart(valueTemplate, QStringLiteral("<[time=")) ||
                          HoldsTagStart(valueTemplate, QStringLiteral("<%t="));
    // Time formats are not parsed here: once a time tag is present, every character of the
    // template is counted as if it were a code of the greatest length.
    qsizetype work = valueTemplate.size() * (timeTags ? TimeCodeGrowth : 1);
    const QString opener = QStringLiteral("<%rs=");
    qsizetype tags = countNoCase(valueTemplate, QStringLiteral("<[time=")) +
                     countNoCase(valueTemplate, QStringLiteral("<%t="));
    for (qsizetype at = valueTemplate.indexOf(opener, 0, Qt::CaseInsensitive); at >= 0;
         at = valueTemplate.indexOf(opener, at + opener.size(), Qt::CaseInsensitive)) {
        const qsizetype close = valueTemplate.indexOf(QStringLiteral("%>"), at + opener.size());
        // No closer after this opener means none after a later one either, so the search can end
        // here.
        if (close < 0)
            break;
        work += longestDrawn(valueTemplate.mid(at + opener.size(), close - at - opener.size()));
        ++tags;
    }
    // Templates with a counter tag are charged one more pass for each previewed value.
    const bool counters = HoldsTagStart(valueTemplate, QStringLiteral("<%s=")) ||
                          HoldsTagStart(valueTemplate, QStringLiteral("<%l="));
    // Every tag is replaced over the whole text, then every value line copies it.
    return work * (tags + 1 + (counters ? PreviewValueCount : 0));
}

QString ValuePreview(const QString &valueTemplate)
{
    const QString trimmed = valueTemplate.trimmed();
    // The size test stands first so that an overlong template is turned away before the estimate
    // scans it. Both must precede the expansion, whose cost they bound, and they measure the same
    // trimmed text that is then expanded.
    if (trimmed.size() > PreviewTemplateLimit || PreviewWorkEstimate(trimmed) > PreviewWorkLimit)
        return PreviewTooLarge;
    return fitForShowing(ExpandValueMarkersTest(trimmed, PreviewValueCount));
}

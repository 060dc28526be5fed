#include "engine/rules/fieldrefs.h"

#include "engine/net/url.h"
#include "engine/rules/cleaning.h"
#include "engine/rules/rulepattern.h"
#include "engine/text/text.h"

#include <QHash>

namespace {

using Values = QHash<QString, QString>; // folded name -> value

void addValue(Values &values, const QString &name, const QString &value)
{
    const QString key = foldCase(name);
    if (!values.contains(key))
        values.insert(key, value);
}

Values articleValues(const TRDataFile &job)
{
    Values values;
    // Published values never carry the login of a list page behind one.
    addValue(values, QStringLiteral("列表网址"), WithoutUserInfo(job.listlink));
    addValue(values, QStringLiteral("列表文章网址"), job.link);
    addValue(values, QStringLiteral("文章真实网址"), WithoutPageLogin(job.truelink, job.listlink));
    addValue(values, QStringLiteral("列表标题"), job.listtitle);
    addValue(values, QStringLiteral("列表缩略图"), job.litpic);
    for (int n = 1; n <= 3; ++n) {
        const QString block = QStringLiteral("附加信息%1").arg(n);
        addValue(values, QStringLiteral("列表") + block, NamedAtBlock(block, job.listparas));
    }
    return values;
}

// What becomes of a reference whose name is not known.
enum class UnknownReference
{
    Keep,
    Drop
};

// One pass over the text: each reference with a known name gives way to its value.
QString expandReferences(const QString &text, const Values &values,
                         UnknownReference unknown = UnknownReference::Keep)
{
    if (!text.contains(u"<["))
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    qsizetype from = 0;
    qsizetype close = -1;
    while (true) {
        const qsizetype open = text.indexOf(u"<[", from);
        if (open < 0)
            break;
        // The nearest "]>" serves every "<[" before it, so the text is read once.
        if (close < open + 2)
            close = text.indexOf(u"]>", open + 2);
        if (close < 0)
            break;
        const auto value = values.constFind(foldCase(text.mid(open + 2, close - open - 2)));
        if (value == values.constEnd()) {
            // Only a tag with no "<[" inside is dropped whole; an inner tag is looked at on its own.
            const bool nested = QStringView(text).mid(open + 2, close - open - 2).contains(u"<[");
            if (unknown == UnknownReference::Drop && !nested) {
                result += QStringView(text).mid(copied, open - copied);
                copied = from = close + 2;
                continue;
            }
            from = open + 2;
            continue;
        }
        result += QStringView(text).mid(copied, open - copied) + *value;
        copied = from = close + 2;
    }
    if (copied == 0)
        return text;
    return result + QStringView(text).mid(copied);
}

} // namespace

QString ExpandArticleFieldRefs(const TRDataFile &job, const QString &text)
{
    return expandReferences(text, articleValues(job));
}

QString ExpandJsonFieldRefs(const TRDataFile &job, const QList<TPageDef> &pages, int lastPageIndex,
                            const QString &mode, const QString &text)
{
    if (!text.contains(u"<["))
        return text;
    Values values = articleValues(job);
    const bool quote = mode == QLatin1String("quote");
    for (qsizetype index = 0; index < pages.size(); ++index) {
        for (const TPageItem &item : pages[index].items)
            addValue(values, item.name, quote ? StripSeparatorMarks(item.value) : item.value);
        if (index == lastPageIndex)
            break;
    }
    return expandReferences(text, values);
}

QString ExpandPostTemplate(const TRDataFile &job, const QList<TPageDef> &pages, const QString &text)
{
    // The template's own leftover tags go before any value is in, so no collected text is cut by them.
    const QString templateText = RemovePercentTags(text);
    if (!templateText.contains(u"<["))
        return templateText;
    Values values = articleValues(job);
    for (const TPageDef &page : pages) {
        for (const TPageItem &item : page.items)
            addValue(values, item.name, item.value);
    }
    return expandReferences(templateText, values, UnknownReference::Drop);
}

QString ExpandJsonFieldRefs(const TRDataFile &job, const Json &document, int lastPageIndex,
                            const QString &mode, const QString &text)
{
    if (!text.contains(u"<["))
        return text;
    // A document that is not an object has no pages; the list-row references still count.
    QList<TPageDef> pages;
    PageConfig::PagesFromJson(document, &pages);
    return ExpandJsonFieldRefs(job, pages, lastPageIndex, mode, text);
}

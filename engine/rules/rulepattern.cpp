#include "engine/rules/rulepattern.h"

#include "engine/platform/idle.h"
#include "engine/text/text.h"
#include "engine/text/textblock.h"

#include <QHash>
#include <QMutex>

#include <algorithm>

namespace {

const QString lazyAny = QStringLiteral("[\\s\\S]*?");

struct CollectingTag
{
    const char16_t *tag;
    const char16_t *group;
};

// In the order the tags are replaced; "<%itemdata%>" is the first extra item under another name.
constexpr CollectingTag collectingTags[] = {
    {u"<%fileid%>", u"fileid"},       {u"<%title%>", u"title"},         {u"<%litpic%>", u"litpic"},
    {u"<%content%>", u"content"},     {u"<%itemdata%>", u"itemdata1"},  {u"<%itemdata1%>", u"itemdata1"},
    {u"<%itemdata2%>", u"itemdata2"}, {u"<%itemdata3%>", u"itemdata3"}, {u"<%itemdata4%>", u"itemdata4"},
    {u"<%itemdata5%>", u"itemdata5"}, {u"<%itemdata6%>", u"itemdata6"}, {u"<%itemdata7%>", u"itemdata7"},
    {u"<%itemdata8%>", u"itemdata8"}, {u"<%itemdata9%>", u"itemdata9"},
};

// The pairs a rule delivers, in row order, each with the tags that bring it.
struct PairSource
{
    QString name;
    QStringList tags;
    int group = -1; // its group in the compiled pattern
};

QList<PairSource> pairSources(const QString &rule)
{
    QList<PairSource> sources;
    for (const CollectingTag &tag : collectingTags) {
        // Static text: copies of the name into every row share it without touching a reference count.
        const QString name = QString::fromRawData(reinterpret_cast<const QChar *>(tag.group),
                                                  qsizetype(std::char_traits<char16_t>::length(tag.group)));
        if (FindText(QString::fromUtf16(tag.tag), rule, false) == 0)
            continue;
        if (sources.isEmpty() || sources.last().name != name)
            sources << PairSource{name, {}};
        sources.last().tags << QString::fromUtf16(tag.tag);
    }
    return sources;
}

// A list or page rule ready to match: its pattern and the pairs it delivers with their groups.
struct CompiledRule
{
    RegexPattern pattern;
    QList<PairSource> sources;
};

CompiledRule compileRule(const QString &rule)
{
    CompiledRule compiled{RegexPattern(MarkerRuleToPattern(rule), RegexPattern::IgnoreCase),
                          pairSources(rule)};
    for (PairSource &source : compiled.sources)
        source.group = compiled.pattern.groupNumber(source.name);
    return compiled;
}

// List rules run once per list page, often on many pages: each rule text is turned into a pattern once.
CompiledRule compiledRule(const QString &rule)
{
    static QMutex mutex;
    static QHash<QString, CompiledRule> cache;
    constexpr qsizetype maxEntries = 1024;
    QMutexLocker locker(&mutex);
    if (auto it = cache.constFind(rule); it != cache.constEnd())
        return *it;
    if (cache.size() >= maxEntries)
        cache.clear();
    return *cache.insert(rule, compileRule(rule));
}

// Blank as TrimAll sees it, without copying a page that ends in white space.
bool isBlankText(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x3000; });
}

} // namespace

QString VarToLazyAny(const QString &text)
{
    return ReplaceAllNoCase(text, QStringLiteral("<%var%>"), lazyAny);
}

QString MarkerRuleToPattern(const QString &rule)
{
    QString pattern = VarToLazyAny(LiteralToPattern(rule));
    for (const CollectingTag &tag : collectingTags) {
        const QString group = QStringLiteral("(?<") + QString::fromUtf16(tag.group) + u'>' + lazyAny + u')';
        pattern = ReplaceAllNoCase(pattern, QString::fromUtf16(tag.tag), group);
    }
    return AnchorPattern(pattern);
}

Tregpara MatchMarkerRule(const QString &rule, const QString &text, bool allMatches)
{
    Tregpara rows;
    if (rule.isEmpty() || isBlankText(text))
        return rows;
    const CompiledRule compiled = compiledRule(rule);
    const RegexPattern &pattern = compiled.pattern;
    const QList<PairSource> &sources = compiled.sources;
    const qsizetype groups = pattern.captureCount();
    if (groups < 1)
        return rows;
    // List pages hold a link every few hundred characters; one early allocation beats many regrowths.
    if (allMatches)
        rows.reserve(qBound(qsizetype(16), text.size() / 512, qsizetype(16384)));
    const QStringView subject(text);
    // Values are short and many: they are copied out of the page into shared blocks, not one by one.
    TextBlockCopier values;
    const bool completed = pattern.forEachMatch(text, [&](const qsizetype *offsets) {
        runIdle();
        // The row is built where it stays; each value is copied out of the page once.
        Tsubpara *pair = rows.emplace_back(groups).data();
        const Tsubpara *const rowEnd = pair + groups;
        for (const PairSource &source : sources) {
            const qsizetype start = source.group > 0 ? offsets[2 * source.group] : -1;
            if (start < 0 || pair == rowEnd)
                continue;
            const qsizetype end = offsets[2 * source.group + 1];
            (*pair)[0] = source.name;
            (*pair)[1] = values.copy(subject.mid(start, qMax<qsizetype>(end - start, 0)));
            ++pair;
        }
        return allMatches;
    });
    // Any failure of the engine voids the whole result.
    if (!completed)
        rows.clear();
    return rows;
}

QString subparaValue(const QList<Tsubpara> &row, const QString &name)
{
    for (const Tsubpara &pair : row) {
        if (pair[0] == name)
            return pair[1];
    }
    return QString();
}

QString ContentRuleToPattern(const QString &rule)
{
    return ReplaceAllNoCase(VarToLazyAny(LiteralToPattern(rule)), QStringLiteral("<%content%>"),
                            u'(' + lazyAny + u')');
}

QString ContentRuleToPattern(QString &rule, bool inPlace)
{
    const QString pattern = ContentRuleToPattern(std::as_const(rule));
    if (inPlace)
        rule = pattern;
    return pattern;
}

QString AtBlockContent(const QString &text)
{
    return RegexFirst(QStringLiteral("<@([\\s\\S]*?)@>"), text, false);
}

QString NamedAtBlock(const QString &name, const QString &text)
{
    const QString literalName = LiteralToPattern(name);
    const QString pattern = u"<@" + literalName + u"@>(" + lazyAny + u")<@/" + literalName + u"@>";
    return RegexFirst(pattern, text, true);
}

void SplitAtBlocks(const QString &text, QStringList &names, QStringList &contents)
{
    names.clear();
    contents.clear();
    if (!text.contains(QStringLiteral("<@")))
        return;
    const QString separated = RegexReplaceText(text, QStringLiteral("<@/([\\s\\S]*?)@>[\\n\\r]*?<@"),
                                               QStringLiteral("<@/$1@><%~%><@"), true, true, true);
    for (const QString &piece : separated.split(QStringLiteral("<%~%>"), Qt::SkipEmptyParts)) {
        const QString name = TrimAll(AtBlockContent(piece));
        if (name.isEmpty())
            continue;
        names << name;
        contents << NamedAtBlock(name, piece);
    }
}

/*
 * Reads stored cleaning rules and applies them to a value. ApplyCleaningBody splits a body into
 * rules and hands the result of each to the next. ApplyCleaningRule expands the marks in a rule
 * and then goes one of three ways: an empty value meets only the null markers, a "<%eq!=" find
 * compares the whole value with a list, and any other find becomes a regular expression for
 * ApplyReplaceRule. Item tags in the find turn into capture groups, which the replacement refers
 * to as "${k}". Tags still left at the end are removed from the result.
 */
#include "engine/rules/cleaning.h"

#include "engine/platform/idle.h"
#include "engine/platform/worklog.h"
#include "engine/rules/names.h"
#include "engine/rules/regex.h"
#include "engine/rules/regexhelpers.h"
#include "engine/rules/rulepattern.h"
#include "engine/rules/valuetemplate.h"
#include "engine/text/random.h"
#include "engine/text/text.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

const QString RuleSeparator = QStringLiteral("<%~%>");
const QString FindSeparator = QStringLiteral("<%=%>");
const QString LineBreakTag = QStringLiteral("<%br%>");
const QString ItemTagStart = QStringLiteral("<%itemdata");
// Stands for a "$" of the rule's own text while "${k}" references are written into the same
// replacement, so that the two can be told apart.
const QString ProtectedDollar = QStringLiteral("#$#");
const QString LazyCapture = QStringLiteral("([\\s\\S]*?)");

// The position of needle in text from the offset, or -1. The tag marks ("<%", "%>", "<[", "]>") are looked
// for by their "%", "[" or "]", which pages hold rarely, rather than by a "<" or ">" that every HTML tag has:
// the leftover tags are looked for after every cleaning rule, over the whole value. A character with no case
// (ASCII, neither letter nor digit) serves; a needle without one is looked for as it is.
qsizetype indexOfMark(QStringView text, QStringView needle, qsizetype from, Qt::CaseSensitivity cs)
{
    const auto serves = [](QChar c) {
        return c.unicode() < 0x80 && !c.isLetterOrNumber() && c != u'<' && c != u'>';
    };
    // k is the place of the searched character within the needle: 1 for "<%", 0 for "%>".
    const qsizetype k = std::find_if(needle.begin(), needle.end(), serves) - needle.begin();
    if (k == needle.size())
        return text.indexOf(needle, from, cs);
    // Starting at from + k keeps a match from beginning before from, and makes at - k a valid
    // position.
    for (qsizetype at = text.indexOf(needle[k], from + k); at >= 0; at = text.indexOf(needle[k], at + 1)) {
        if (text.mid(at - k).startsWith(needle, cs))
            return at - k;
    }
    return -1;
}

// Removes every span from open to the nearest close after it (both included).
QString removeSpans(const QString &text, QStringView open, QStringView close, Qt::CaseSensitivity cs)
{
    // "a<%x%>b<%y" gives "ab<%y": the closed span goes, and an open mark without a close stays
    // with all that follows it. Spans do not nest, so the first close ends a span even when
    // another open stands inside it.
    QString result;
    qsizetype from = 0;
    while (true) {
        const qsizetype start = indexOfMark(text, open, from, cs);
        // The close is looked for behind the open, so that the "%" of "<%>" does not serve both
        // marks.
        const qsizetype end = start < 0 ? -1 : indexOfMark(text, close, start + open.size(), cs);
        if (end < 0)
            break;
        if (result.isEmpty())
            result.reserve(text.size());
        result += QStringView(text).mid(from, start - from);
        from = end + close.size();
    }
    if (from == 0)
        return text;
    return result + QStringView(text).mid(from);
}

// The value of the first tag that begins with open and ends with "%>", or nothing when there is none.
std::optional<QString> firstTagValue(const QString &text, QStringView open)
{
    // With "<%p=" as open, "<%p=2-4%>" gives "2-4". An empty value is returned as an empty text,
    // which differs from no tag at all.
    const qsizetype start = text.indexOf(open, 0, Qt::CaseInsensitive);
    if (start < 0)
        return std::nullopt;
    const qsizetype end = text.indexOf(u"%>", start + open.size());
    if (end < 0)
        return std::nullopt;
    return text.mid(start + open.size(), end - start - open.size());
}

// An item tag "<%itemdataN%>" (N from 1 to 9) at the position: N, else 0.
int itemTagNumberAt(const QString &text, qsizetype at)
{
    // The start of the tag takes 10 characters, the digit stands at index 10 and "%>" at 11 and
    // 12, 13 in all. The form without a number gives 0, so callers rewrite it to number 1 first.
    const QStringView rest = QStringView(text).mid(at);
    if (!rest.startsWith(ItemTagStart, Qt::CaseInsensitive) || rest.size() < 13)
        return 0;
    const QChar digit = rest[10];
    if (digit < u'1' || digit > u'9' || rest.mid(11, 2) != u"%>")
        return 0;
    return digit.unicode() - u'0';
}

struct ItemTag
{
    qsizetype position;
    int number;
};

// The tags come in order of position and repeated numbers are kept, because ItemMarkersToGroups
// derives group numbers from the index in this list.
QList<ItemTag> itemTagsOf(const QString &text)
{
    QList<ItemTag> tags;
    for (qsizetype at = text.indexOf(ItemTagStart, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(ItemTagStart, at + 1, Qt::CaseInsensitive)) {
        if (const int number = itemTagNumberAt(text, at))
            tags.append({at, number});
    }
    return tags;
}

QString itemTag(int number)
{
    return QStringLiteral("<%itemdata%1%>").arg(number);
}

// The replacement for one more use: a fresh random pick each time.
QString drawReplacement(const QString &replacement)
{
    return replacement.contains(u"<%r=", Qt::CaseInsensitive) ? ExpandRandomPick(replacement) : replacement;
}

// A purple line in the Info view also sets PlanLogHasWarning.
void warnInvalidFind(const QString &find)
{
    AddWorkLog(WorkView::Info,
               QStringLiteral("警告：替换规则的查找内容不是有效的表达式，数据保持不变：") + find,
               LogColour::Purple);
}

// Where each match of a find stands: start and end of the whole match and of every group (-1 for a group that
// took no part), the matches one after another in one flat list.
struct MatchOffsets
{
    // Two offsets for the whole match and two for each group: a pattern with 2 groups has 6, and
    // match i begins at index 6 * i.
    qsizetype perMatch = 0;
    std::vector<qsizetype> offsets;

    qsizetype count() const { return perMatch == 0 ? 0 : qsizetype(offsets.size()) / perMatch; }
    const qsizetype *match(qsizetype i) const { return offsets.data() + i * perMatch; }
};

// Every match of the pattern, or nothing when the engine gave up.
std::optional<MatchOffsets> allMatches(const RegexPattern &pattern, const QString &text)
{
    MatchOffsets matches;
    matches.perMatch = 2 * (pattern.captureCount() + 1);
    const bool finished = pattern.forEachMatch(text, [&](const qsizetype *offsets) {
        matches.offsets.insert(matches.offsets.end(), offsets, offsets + matches.perMatch);
        return true;
    });
    // Matches found before the engine gave up are dropped, so that the caller leaves the text as
    // it is rather than replacing only part of it.
    if (!finished)
        return std::nullopt;
    return matches;
}

// A replacement for one match: "#$#" is a literal "$", "${k}" (k from 1 to 9) the value of group k when the
// pattern has it; every other character is literal.
void appendReplacement(QString &result, const QString &replacement, const QString &text,
                       const qsizetype *offsets, int groups)
{
    // Both special forms contain a "$", so without one the replacement can be added whole.
    if (!replacement.contains(QLatin1Char('$'))) {
        result += replacement;
        return;
    }
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QStringView rest = QStringView(replacement).mid(i);
        if (rest.startsWith(ProtectedDollar)) {
            result += QLatin1Char('$');
            // Together with the loop's own step this passes the three characters of "#$#".
            i += 2;
            continue;
        }
        if (rest.size() >= 4 && rest.startsWith(u"${") && rest[2] >= u'1' && rest[2] <= u'9' &&
            rest[3] == u'}') {
            const int group = rest[2].unicode() - u'0';
            // groups counts the whole match as group 0, so a pattern with one capture has groups 2
            // and knows only "${1}". A reference to a higher group falls through and is copied as
            // text.
            if (group < groups) {
                // A group that took no part has the offset -1 and adds nothing, but its reference
                // is still passed over.
                if (offsets[2 * group] >= 0)
                    result += QStringView(text).mid(offsets[2 * group],
                                                    offsets[2 * group + 1] - offsets[2 * group]);
                i += 3;
                continue;
            }
        }
        result += replacement[i];
    }
}

// The text with the chosen matches replaced (all when chosen is empty).
QString replaceMatches(const QString &text, const MatchOffsets &matches, const QList<bool> &chosen,
                       const QString &replacement)
{
    if (matches.count() == 0)
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype copied = 0;
    const int groups = int(matches.perMatch / 2);
    for (qsizetype i = 0; i < matches.count(); ++i) {
        // copied does not move for a match that is not chosen, so its text is taken over with the
        // stretch before the next chosen match or with the tail.
        if (!chosen.isEmpty() && !chosen[i])
            continue;
        const qsizetype *offsets = matches.match(i);
        result += QStringView(text).mid(copied, offsets[0] - copied);
        // The pick is drawn inside the loop, so that two matches can get different replacements.
        appendReplacement(result, drawReplacement(replacement), text, offsets, groups);
        copied = offsets[1];
        runIdle();
    }
    return result + QStringView(text).mid(copied);
}

// Exactly count of the matches chosen at random, earlier ones preferred as the stored rules expect.
QList<bool> chooseMatches(qsizetype total, qsizetype count)
{
    // count must be above zero, since it divides total below; ApplyReplaceRule returns earlier for
    // zero or less. When count reaches total, which includes a total of zero, the list is returned
    // with all its entries true.
    QList<bool> chosen(total, true);
    if (count >= total)
        return chosen;
    const int spread = int(total / count);
    qsizetype replaced = 0;
    qsizetype skipped = 0;
    for (qsizetype i = 0; i < total; ++i) {
        bool take;
        // The two limits make the number exact whatever is drawn: with total 10 and count 3,
        // nothing more is taken after 3 have been, and after 7 have been skipped the rest are
        // taken without a draw.
        if (replaced >= count)
            take = false;
        else if (skipped >= total - count)
            take = true;
        else
            take = RandomBelow(spread + 1) == 1;
        chosen[i] = take;
        take ? ++replaced : ++skipped;
    }
    return chosen;
}

bool isInteger(const QString &text, qint64 *value)
{
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok;
}

// How many matches a "<%p=" tag asks for: a number, or a random number within "a-b"; 1 when unreadable.
qint64 partialCount(const QString &tagValue)
{
    qint64 count = 1;
    // isInteger writes to count even when it fails, so the fallback of 1 has to be given
    // explicitly.
    if (!tagValue.contains(QLatin1Char('-')))
        return isInteger(TrimAll(tagValue), &count) ? count : 1;
    // Empty pieces are dropped, so "-5" leaves one piece and gives 1, not a negative count. "2-4"
    // leaves two and draws between them.
    const QStringList pieces = tagValue.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    qint64 low = 0;
    qint64 high = 0;
    if (pieces.size() == 2 && isInteger(TrimAll(pieces[0]), &low) && isInteger(TrimAll(pieces[1]), &high))
        return randomBetween(low, high);
    return 1;
}

// HTML tags and whole link elements stand aside as numbered placeholders "<k>" while insertion places are
// drawn, so that nothing is inserted inside them.
struct ProtectedText
{
    struct Placeholder
    {
        // Counted in the text with placeholders, not in the source text.
        qsizetype start;
        qsizetype length;
        QString original;
    };
    QString text;
    QList<Placeholder> placeholders;
    // The sum of the placeholder lengths; the rest of the text's length is the number of
    // characters open to insertion.
    qsizetype placeholderChars = 0;
};

ProtectedText protectTags(const QString &text)
{
    // The link alternative comes first, so that a link with its inner text and closing tag is one
    // match rather than two separate tags.
    static const RegexPattern tags(QStringLiteral("<a[\\s\\S]*?<\\/a>|<[\\s\\S]*?>"),
                                   RegexPattern::IgnoreCase);
    ProtectedText result;
    qsizetype copied = 0;
    RegexMatchIterator it = tags.globalMatch(text);
    while (it.hasNext()) {
        const RegexMatch match = it.next();
        result.text += QStringView(text).mid(copied, match.capturedStart() - copied);
        // "x<b>y" becomes "x<1>y", with a placeholder of start 1 and length 3 that keeps "<b>" as
        // its original.
        const QString placeholder = QStringLiteral("<%1>").arg(result.placeholders.size() + 1);
        result.placeholders.append({result.text.size(), placeholder.size(), match.captured()});
        result.placeholderChars += placeholder.size();
        result.text += placeholder;
        copied = match.capturedEnd();
    }
    result.text += QStringView(text).mid(copied);
    return result;
}

// Whether an insertion before the 1-based position p keeps out of placeholders: not between two digits and
// not after a "<" that has no ">" yet. Positions 1 and L + 1 always are.
QList<bool> acceptablePlaces(const QString &text)
{
    const qsizetype length = text.size();
    // Indexed by the 1-based position up to length + 1; index 0 is unused. For "x<1>y" the
    // positions 3 and 4, inside the placeholder, come out false and 1, 2, 5 and 6 true.
    QList<bool> acceptable(length + 2, true);
    bool open = false;
    for (qsizetype p = 2; p <= length; ++p) {
        const QChar before = text[p - 2];
        if (before == u'<')
            open = true;
        else if (before == u'>')
            open = false;
        const bool betweenDigits = before.isDigit() && text[p - 1].isDigit();
        acceptable[p] = !open && !betweenDigits;
    }
    return acceptable;
}

QString insertAtRandomPlaces(const QString &text, qint64 count, QString replacement)
{
    const ProtectedText protectedText = protectTags(text);
    const qsizetype length = protectedText.text.size();
    // No more insertions than characters outside placeholders: "x<b>y" allows 5 - 3 = 2, and a
    // text made only of tags allows none and is returned unchanged.
    count = qMin<qint64>(count, length - protectedText.placeholderChars);
    if (count <= 0)
        return text;
    // Only references made from item tags are group references; with nothing captured they go.
    static const RegexPattern groupRefs(QStringLiteral("\\$\\{[1-9]\\}"));
    // The references go before "#$#" becomes "$". In the other order a literal "${1}", held as
    // "#$#{1}", would look like a reference and be removed.
    replacement =
        groupRefs.replace(replacement, QString(), true, false).replace(ProtectedDollar, QStringLiteral("$"));

    const QList<bool> acceptable = acceptablePlaces(protectedText.text);
    QList<qsizetype> places;
    for (qint64 i = 0; i < count; ++i) {
        qsizetype place = randomBetween(1, length + 1);
        while (true) {
            runIdle();
            if (acceptable[place])
                break;
            // Moves right to the next acceptable place. This ends at length + 1 at the latest,
            // which acceptablePlaces leaves true.
            ++place;
        }
        // The same place may be drawn more than once; each entry then inserts its own replacement
        // there.
        places.append(place);
    }
    // The pass below goes through the text once and looks only at the next place, so the places
    // must be in ascending order.
    std::sort(places.begin(), places.end());

    QString result;
    qsizetype next = 0;
    qsizetype placeholder = 0;
    for (qsizetype i = 0; i <= length; ++i) {
        // Places count from 1 and i from 0, so place i + 1 is the gap before character i.
        while (next < places.size() && places[next] == i + 1) {
            result += drawReplacement(replacement);
            ++next;
        }
        // The last round, with i at length, exists only for insertions behind the final character.
        if (i == length)
            break;
        if (placeholder < protectedText.placeholders.size() &&
            protectedText.placeholders[placeholder].start == i) {
            const auto &tag = protectedText.placeholders[placeholder++];
            result += tag.original;
            // Jumps over the placeholder. No place is lost by this, since acceptablePlaces rules
            // out the positions inside one.
            i += tag.length - 1;
        } else {
            result += protectedText.text[i];
        }
    }
    return result;
}

std::optional<double> decimalNumber(const QString &text)
{
    bool ok = false;
    const double value = TrimAll(text).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// One item of a "<%eq!=" list against the value: a word compared exactly, or a range "a-b" of numbers or of
// single characters.
bool notEqualItemMatches(const QString &item, const QString &value)
{
    if (item.contains(QLatin1Char('-'))) {
        const QStringList bounds = item.split(QLatin1Char('-'), Qt::SkipEmptyParts);
        // Other counts of pieces fall through to the exact comparison, so the item "-5" still
        // matches the value "-5".
        if (bounds.size() == 2) {
            const QString low = TrimAll(bounds[0]);
            const QString high = TrimAll(bounds[1]);
            const auto lowNumber = decimalNumber(low);
            const auto highNumber = decimalNumber(high);
            const auto number = decimalNumber(value);
            // The bounds may stand in either order: "5-1" and "1-5" both match "3". Numbers are
            // tried first, so single digits compare as numbers and the character range serves
            // items such as "a-f".
            if (lowNumber && highNumber && number)
                return *number >= qMin(*lowNumber, *highNumber) && *number <= qMax(*lowNumber, *highNumber);
            if (low.size() == 1 && high.size() == 1 && value.size() == 1) {
                const char16_t code = value[0].unicode();
                return code >= qMin(low[0].unicode(), high[0].unicode()) &&
                       code <= qMax(low[0].unicode(), high[0].unicode());
            }
            // An item with two bounds that form no range matches nothing, not even a value spelled
            // the same.
            return false;
        }
    }
    // The item is not trimmed here, so in the list "a, b" the second item is " b" with its blank.
    return value == item;
}

} // namespace

QList<CleaningRule> ReadCleaningRules(const QString &body)
{
    QString text = body;
    // Line breaks become tags while the body is split and turn back into "\r\n" in each part, as
    // do tags that were already stored in the body.
    text.replace(QLatin1String("\r\n"), LineBreakTag);
    QList<CleaningRule> rules;
    for (const QString &piece : text.split(RuleSeparator, Qt::SkipEmptyParts)) {
        const qsizetype cut = piece.indexOf(FindSeparator);
        // A piece without "<%=%>" is no rule and is dropped. Where there are several, the first
        // one cuts and the others stay in the replacement.
        if (cut < 0)
            continue;
        rules.append(
            {ReplaceAllNoCase(piece.left(cut), LineBreakTag, QStringLiteral("\r\n")),
             ReplaceAllNoCase(piece.mid(cut + FindSeparator.size()), LineBreakTag, QStringLiteral("\r\n"))});
    }
    return rules;
}

QString WriteCleaningRules(const QList<CleaningRule> &rules)
{
    // The body begins and ends with a separator. ReadCleaningRules skips the empty pieces this
    // makes, so an empty list is written as one separator and read back as no rules.
    QString body = RuleSeparator;
    for (const CleaningRule &rule : rules)
        body += rule.find + FindSeparator + rule.replacement + RuleSeparator;
    return body;
}

bool IsStorableCleaningGroupName(const QString &name)
{
    return IsValidConfigName(name, NameKind::CleaningGroup);
}

QString CleaningGroupBlock(const QString &name, const QString &body)
{
    // A name that cannot be stored gives an empty block, so nothing is added where the result is
    // appended.
    if (!IsStorableCleaningGroupName(name))
        return {};
    return QStringLiteral("<@") + name + QStringLiteral("@>") + body + QStringLiteral("<@/") + name +
           QStringLiteral("@>");
}

QString CleaningGroupBody(const QString &zhengliitem, const QString &name)
{
    if (!IsStorableCleaningGroupName(name))
        return {};
    return TrimAll(NamedAtBlock(name, zhengliitem));
}

QString RemoveCleaningGroup(const QString &zhengliitem, const QString &name)
{
    if (!IsStorableCleaningGroupName(name))
        return TrimAll(zhengliitem);
    const QString open = QStringLiteral("<@") + name + QStringLiteral("@>");
    const QString close = QStringLiteral("<@/") + name + QStringLiteral("@>");
    // Removes each closed block of that name, ignoring the case of the name, and not just the
    // first.
    return TrimAll(removeSpans(zhengliitem, open, close, Qt::CaseInsensitive));
}

QString ApplyCleaningRule(const QString &value, const CleaningRule &rule, const CleaningContext &context)
{
    // This returns before the removal of leftover tags, so the value stays exactly as it was.
    if (rule.find.isEmpty())
        return value;
    auto withFieldRefs = [&context](const QString &text) {
        return context.expandFieldRefs ? context.expandFieldRefs(text) : text;
    };
    // Field references are filled in last, so text they bring in is not searched for time or
    // random string marks. It can still take part in the random pick that follows.
    QString replacement =
        withFieldRefs(ExpandRandomString(ExpandTimeFieldMarker(rule.replacement, context.now)));
    QString result = value;
    // An empty value does not reach the regular expression; only the null markers can fill it.
    if (value.isEmpty()) {
        ApplyNullMarker(rule.find, ExpandRandomPick(replacement), result);
    } else if (rule.find.contains(u"<%eq!=", Qt::CaseInsensitive)) {
        result = ApplyNotEqualMarker(value, rule.find, ExpandRandomPick(replacement));
    } else {
        QString find = LiteralToPattern(withFieldRefs(ExpandTimeFieldMarker(rule.find, context.now)));
        // These classes are put in after LiteralToPattern, so that they do not pass through it
        // themselves.
        find = ReplaceAllNoCase(find, QStringLiteral("<%crlf%>"), QStringLiteral("[\\f\\n\\r\\v]+"));
        // Blanks are the blank, the tab and the ideographic space; "|" is no blank.
        find = ReplaceAllNoCase(find, QStringLiteral("<%blank%>"), QStringLiteral("[ \\t\u3000]+"));
        // The pick is made before the item tags are numbered, since the group numbers depend on
        // the tags in the find as it then stands.
        find = ExpandRandomPick(VarToLazyAny(find));
        ItemMarkersToGroups(find, replacement);
        // The replacement goes in with its random pick still unexpanded, because replaceMatches
        // and insertAtRandomPlaces draw it anew for each use.
        result = ApplyReplaceRule(value, AnchorPattern(find), replacement);
    }
    return RemoveLeftoverTags(result);
}

QString ApplyCleaningBody(const QString &value, const QString &body, const CleaningContext &context)
{
    QString result = value;
    for (const CleaningRule &rule : ReadCleaningRules(body)) {
        result = ApplyCleaningRule(result, rule, context);
        runIdle();
    }
    return result;
}

void ItemMarkersToGroups(QString &find, QString &replacement)
{
    // With no item tag in the find there is nothing to refer to, so the tags in the replacement
    // are taken out.
    if (!find.contains(ItemTagStart, Qt::CaseInsensitive)) {
        if (replacement.contains(ItemTagStart, Qt::CaseInsensitive))
            replacement = removeSpans(replacement, ItemTagStart, u"%>", Qt::CaseInsensitive);
        return;
    }
    // The tag without a number is the same as number 1. It has to be rewritten before itemTagsOf,
    // which passes over tags without a digit.
    find = ReplaceAllNoCase(find, QStringLiteral("<%itemdata%>"), itemTag(1));
    replacement = ReplaceAllNoCase(replacement, QStringLiteral("<%itemdata%>"), itemTag(1));
    // Protects the rule's own dollars before the references are written; done later, it would
    // change the "$" of those references too.
    replacement.replace(QLatin1Char('$'), ProtectedDollar);

    // Each tag of the find is one capture group, numbered by where it stands; a tag of the replacement refers
    // to the group of its first occurrence in the find.
    const QList<ItemTag> tags = itemTagsOf(find);
    for (int number = 1; number <= 9; ++number) {
        const auto first =
            std::find_if(tags.begin(), tags.end(), [number](const ItemTag &t) { return t.number == number; });
        if (first != tags.end()) {
            // For the find "<%itemdata2%>-<%itemdata1%>", item 2 stands first and becomes "${1}",
            // while item 1 becomes "${2}". A replacement tag whose number the find lacks stays,
            // and ApplyCleaningRule removes it as a leftover.
            const QString reference = QStringLiteral("${%1}").arg(first - tags.begin() + 1);
            replacement = ReplaceAllNoCase(replacement, itemTag(number), reference);
        }
    }
    QString pattern;
    qsizetype copied = 0;
    for (const ItemTag &tag : tags) {
        pattern += QStringView(find).mid(copied, tag.position - copied) + LazyCapture;
        // 13 is the length of a numbered tag. The positions stay valid because find is not changed
        // until the pattern is complete.
        copied = tag.position + 13;
    }
    find = pattern + QStringView(find).mid(copied);
}

QString ApplyReplaceRule(const QString &text, const QString &find, const QString &replacement)
{
    if (find.isEmpty())
        return text;
    QString pattern = find;
    // -1 means that no limit was asked for and every match is replaced.
    qint64 count = -1;
    if (find.contains(u"<%p", Qt::CaseInsensitive)) {
        count = partialCount(firstTagValue(find, u"<%p=").value_or(QString()));
        // A count of zero, as in "<%p=0%>", turns the rule off.
        if (count <= 0)
            return text;
        pattern = removeSpans(find, u"<%p=", u"%>", Qt::CaseInsensitive);
        // The find held nothing but the tag, so there is no text to look for: "<%p=2%>" inserts
        // the replacement at two random places.
        if (pattern.isEmpty())
            return insertAtRandomPlaces(text, count, replacement);
    }
    const RegexPattern compiled(pattern, RegexPattern::IgnoreCase);
    if (!compiled.isValid()) {
        warnInvalidFind(find);
        return text;
    }
    const auto matches = allMatches(compiled, text);
    if (!matches)
        return text;
    // An empty list tells replaceMatches to take all matches. The count is above zero here, as
    // chooseMatches needs.
    const QList<bool> chosen = count < 0 ? QList<bool>() : chooseMatches(matches->count(), count);
    return replaceMatches(text, *matches, chosen, replacement);
}

// Meant for an empty value, as ApplyCleaningRule passes it; the value is overwritten without being
// looked at, and left alone when no marker fits.
void ApplyNullMarker(const QString &find, const QString &replacement, QString &value)
{
    if (replacement.isEmpty())
        return;
    if (find == QLatin1String("<%null%>") || find == QLatin1String("<%var%>")) {
        value = replacement;
        return;
    }
    const QString normalized =
        find.compare(QLatin1String("<%itemdata%>"), Qt::CaseInsensitive) == 0 ? itemTag(1) : find;
    // The find must be a single item tag and nothing else.
    const bool oneItemTag = normalized.size() == 13 && itemTagNumberAt(normalized, 0) > 0;
    const QString replacementTags = ReplaceAllNoCase(replacement, QStringLiteral("<%itemdata%>"), itemTag(1));
    // The item stands for the empty value, so its tag adds nothing: the find "<%itemdata%>" with
    // the replacement "A<%itemdata1%>B" gives "AB". If the replacement does not use that item, the
    // value stays empty.
    if (oneItemTag && replacementTags.contains(normalized, Qt::CaseInsensitive))
        value = removeSpans(replacement, ItemTagStart, u"%>", Qt::CaseInsensitive);
}

QString ApplyNotEqualMarker(const QString &value, const QString &find, const QString &replacement)
{
    // With "<%eq!=a,b%>" the value "a" stays and "c" becomes the replacement. A tag that is not
    // closed, or an empty list, leaves the value as it is.
    const auto list = firstTagValue(find, u"<%eq!=");
    if (!list)
        return value;
    const QString items = TrimAll(*list);
    if (items.isEmpty())
        return value;
    for (const QString &item : items.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (notEqualItemMatches(item, value))
            return value;
    }
    return replacement;
}

QString RemoveLeftoverTags(const QString &text)
{
    return removeSpans(RemovePercentTags(text), u"<[", u"]>", Qt::CaseSensitive);
}

QString RemovePercentTags(const QString &text)
{
    return removeSpans(text, u"<%", u"%>", Qt::CaseSensitive);
}

QString StripSeparatorMarks(const QString &text)
{
    QString result = text;
    return result.remove(QLatin1String("#-0-#")).remove(QLatin1String("#-^-#"));
}

QString CollapseSpaces(const QString &text)
{
    QString result;
    result.reserve(text.size());
    // Only ASCII white space forms a run. An ideographic space becomes a blank of its own and ends
    // the run, and "&nbsp;" is replaced after the loop, so blanks from either can still stand side
    // by side.
    bool inRun = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool asciiSpace = u == ' ' || u == '\t' || u == '\n' || u == '\v' || u == '\f' || u == '\r';
        if (asciiSpace) {
            if (!inRun)
                result += QLatin1Char(' ');
            inRun = true;
            continue;
        }
        inRun = false;
        result += u == 0x3000 ? QChar(u' ') : c;
    }
    return result.replace(QLatin1String("&nbsp;"), QLatin1String(" "), Qt::CaseInsensitive);
}

bool InsideTag(const QString &text, qsizetype position)
{
    if (text.isEmpty() || position <= 1)
        return false;
    // position counts from 1, and one past the end takes in the whole text. In "a<b>c", position 3
    // has "a<" before it and is inside, while position 5 has "a<b>" before it and is not.
    const QStringView before = QStringView(text).left(qMin(position - 1, text.size()));
    const qsizetype lastOpen = before.lastIndexOf(u'<');
    return lastOpen >= 0 && lastOpen > before.lastIndexOf(u'>');
}

/*
 * Offers the code pages a rule editor can choose from, judges a number typed by hand, and ties a
 * drop-down to a stored value without losing values it cannot show. EditorCodePages() builds the
 * entries, and CodePageBox keeps each entry's number as item data, so lookups go by number and not
 * by row. The typed-number functions share one integer parser and differ in how they treat empty,
 * non-numeric and unusable text. Remappings have to be registered with showAs() before
 * setCodePage() loads a value.
 */
#include "gui/codepagechoice.h"

#include "engine/text/codepage.h"

#include <QAbstractItemView>

#include <limits>

namespace {

// The caption is a UTF-16 literal, so the table is plain constant data; EditorCodePages() makes
// the QStrings.
struct StaticEntry
{
    const char16_t *caption;
    int codePage;
};

// The editors' own captions and order, which differ from the names pages use for their charsets.
const StaticEntry namedCodePages[] = {
    {u"UTF-8", 65001},
    {u"简体中文 (GBK)", 936},
    {u"简体中文 (GB2312)", 20936},
    {u"简体中文 (GB18030)", 54936},
    {u"简体中文 (HZ)", 52936},
    {u"简体中文 (ISO-2022)", 50227},
    {u"简体中文 (MAC)", 10008},
    {u"繁体中文 (BIG5)", 950},
    {u"繁体中文 (MAC)", 10002},
    {u"泰语 (WINDOWS)", 874},
    {u"泰语 (MAC)", 10021},
    {u"日语 (SHIFT-JIS)", 932},
    {u"日语 (ISO-2022-JP)", 50222},
    {u"日语 (EUC-JP)", 20932},
    {u"日语 (MAC)", 10001},
    {u"朝鲜语", 949},
    {u"朝鲜语 WANSUNG", 20949},
    {u"朝鲜语 (ISO-2022-KR)", 50225},
    {u"朝鲜语 (EUC-KR)", 51949},
    {u"朝鲜语 (JOHAB)", 1361},
    {u"朝鲜语 (MAC)", 10003},
    {u"俄语 (DOS)", 866},
    {u"俄语 (WINDOWS)", 1251},
    {u"俄语 (KOI8-R)", 20866},
    {u"俄语 (KOI8-U)", 21866},
    {u"俄语 (ISO-8859-5)", 28595},
    {u"俄语 (MAC)", 10007},
    {u"西欧字符 (WINDOWS)", 1252},
    {u"西欧字符 (ISO-8859-1)", 28591},
    {u"西欧字符 (MAC)", 10000},
    {u"西欧字符 (IA5)", 20105},
    {u"中欧字符 (WINDOWS)", 1250},
    {u"中欧字符 (ISO-8859-2)", 28592},
    {u"中欧字符 (MAC)", 10029},
    {u"拉丁语 3 (ISO-8859-3)", 28593},
    {u"拉丁语 9 (ISO-8859-15)", 28605},
    {u"波罗的海字符 (WINDOWS)", 1257},
    {u"波罗的海字符 (ISO-8859-4)", 28594},
    {u"阿拉伯字符 (ASMO 708)", 708},
    {u"阿拉伯字符 (DOS)", 720},
    {u"阿拉伯字符 (WINDOWS)", 1256},
    {u"阿拉伯字符 (ISO-8859-6)", 28596},
    {u"阿拉伯字符 (MAC)", 10004},
    {u"希腊字符 (DOS)", 869},
    {u"希腊字符 (WINDOWS)", 1253},
    {u"希腊字符 (ISO-8859-7)", 28597},
    {u"希腊字符 (MAC)", 10006},
    {u"希伯来字符 (DOS)", 862},
    {u"希伯来字符 (WINDOWS)", 1255},
    {u"希伯来字符 (ISO-8859-8)", 28598},
    {u"希伯来字符 (ISO-8859-8-I)", 38598},
    {u"希伯来字符 (MAC)", 10005},
    {u"土耳其字符 (WINDOWS)", 1254},
    {u"土耳其字符 (ISO-8859-9)", 28599},
    {u"土耳其字符 (MAC)", 10081},
    {u"爱沙尼亚语 (ISO-8859-13)", 28603},
    {u"越南字符 (WINDOWS)", 1258},
    {u"罗马尼亚语 (MAC)", 10010},
    {u"乌克兰语 (MAC)", 10017},
    {u"冰岛语 (MAC)", 10079},
    {u"克罗地亚语 (MAC)", 10082},
    {u"德语 (IA5)", 20106},
    {u"瑞典语 (IA5)", 20107},
    {u"挪威语 (IA5)", 20108},
    {u"US-ASCII", 20127},
    {u"T.61", 20261},
    {u"ISO-6937", 20269},
    {u"ISCII 梵文", 57002},
    {u"ISCII 孟加拉语", 57003},
    {u"ISCII 泰米尔语", 57004},
    {u"ISCII 泰卢固语", 57005},
    {u"ISCII 阿萨姆语", 57006},
    {u"ISCII 奥里雅语", 57007},
    {u"ISCII 卡纳达语", 57008},
    {u"ISCII 马拉雅拉姆语", 57009},
    {u"ISCII 古吉拉特语", 57010},
    {u"ISCII 旁遮普语", 57011},
    {u"UTF-7", 65000},
    {u"UTF-16", 1200},
    {u"UTF-16 (BIG-ENDIAN)", 1201},
};

// Parses in 64 bits, so a number too large for int still counts as an integer: "99999999999" gives
// a number here and is turned down later by the range check. Empty text gives nothing.
std::optional<qint64> integerOf(const QString &typed)
{
    bool ok = false;
    const qint64 number = typed.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

} // namespace

// With detection every named page sits one row lower, so a row number means nothing without
// knowing withDetection.
QList<CodePageEntry> EditorCodePages(bool withDetection)
{
    QList<CodePageEntry> entries;
    if (withDetection)
        entries.append({QStringLiteral("自动识别"), 0});
    for (const StaticEntry &entry : namedCodePages)
        entries.append({QString::fromUtf16(entry.caption), entry.codePage});
    entries.append({QStringLiteral("用户自定义..."), CustomCodePage});
    return entries;
}

// The range is tested before the cast to int, which would otherwise cut a larger number down to
// some other code page. The markers 0 and 1 are not usable as typed numbers.
std::optional<bool> CodePageUsable(const QString &typed)
{
    const std::optional<qint64> number = integerOf(typed);
    if (!number)
        return std::nullopt;
    // Only numbers the code-page layer converts are usable: the run decodes pages through it alone.
    return *number > CustomCodePage && *number <= std::numeric_limits<int>::max() &&
           CodePage::isSupported(int(*number));
}

std::optional<QString> CodePageTestMessage(const QString &typed)
{
    const std::optional<bool> usable = CodePageUsable(typed);
    if (!usable)
        return std::nullopt;
    return *usable ? QStringLiteral("编码(codepage)值可用") : QStringLiteral("无效的编码值(codepage)");
}

// Empty text is let through first because integerOf() would reject it. Only the form is judged:
// "99999999999" passes here although CodePageUsable() answers false for it.
QString CustomCodePageFault(const QString &typed)
{
    if (typed.trimmed().isEmpty() || integerOf(typed))
        return QString();
    return QStringLiteral("自定义CodePage应填写数字");
}

CodePageBox::CodePageBox(const QList<CodePageEntry> &entries, QWidget *parent) : QComboBox(parent)
{
    setMaxVisibleItems(20);
    for (const CodePageEntry &entry : entries)
        addItem(entry.caption, entry.codePage);
}

// Both indexes are -1 when no entry matches, so a stored 12345 comes back as 12345; once the user
// picks GBK the result is 936.
QVariant CodePageBox::codePage() const
{
    // While the entry shown for the stored value is chosen, the value goes back as it was stored.
    return currentIndex() == m_storedIndex ? m_stored : currentData();
}

// The pairs are applied in the order they were added, each to the result of the one before. With
// showAs(0, 65001), a stored 0 selects UTF-8 while m_stored keeps the 0.
void CodePageBox::setCodePage(const QVariant &stored)
{
    bool ok = false;
    int number = stored.toInt(&ok);
    for (const auto &[from, to] : std::as_const(m_shownAs))
        if (ok && number == from)
            number = to;
    m_stored = stored;
    // Set before setCurrentIndex(), whose change signal may lead a slot to call codePage(). A
    // value that does not convert to int selects nothing.
    m_storedIndex = ok ? findData(number) : -1;
    setCurrentIndex(m_storedIndex);
}

// Only records the pair; a value already loaded keeps its selection until the next setCodePage().
void CodePageBox::showAs(int stored, int shown)
{
    m_shownAs.append({stored, shown});
}

int CodePageBox::currentCodePage() const
{
    return codePage().toInt();
}

void CodePageBox::hidePopup()
{
    // QComboBox also calls this whenever the box itself is hidden (its page switched away, the window
    // closed): only a list that was open has closed up.
    const bool open = view()->isVisible();
    // This call closes the list, so its visibility is read before it, and popupClosed() goes out
    // after it.
    QComboBox::hidePopup();
    if (open)
        emit popupClosed();
}

/*
 * Holds the fixed tables behind tag insertion and the functions that read them. The action table
 * lists every menu entry under a unique name; the button table ties a tool button and a text field
 * to some of those names, so a name written there must match an action exactly or its entry never
 * shows. Each table is built on first use and then stays unchanged, which lets callers hold
 * references and pointers into it. Two entries can insert the same text and differ in whether it
 * may occur more than once.
 */
#include "windows/rulecj/cjtagtable.h"

const QString TagAlreadyPresentMessage = QStringLiteral("此标记已存在，不能重复插入");

namespace {

CjTagAction tag(const char *name, const QString &caption, const char *text, bool once)
{
    return {QString::fromLatin1(name), caption, QString::fromLatin1(text), once, CjItemPick::None};
}

// The three extra values of a list link ("附加信息") or of a page link ("辅助地址"): <%itemdata1%> to 3.
void appendNumbered(QList<CjTagAction> &actions, const QString &kind, const QString &caption, bool once)
{
    // With kind "aux", n = 2 and once set, the entry is named tag_aux2_once and inserts
    // <%itemdata2%>: the kind changes the name, not the text. In the text pattern arg() replaces
    // only %1, as the other percent signs have no digit after them.
    const QString suffix = once ? QStringLiteral("_once") : QString();
    for (int n = 1; n <= 3; ++n)
        actions.append({QStringLiteral("tag_%1%2").arg(kind).arg(n) + suffix, caption + QString::number(n),
                        QStringLiteral("<%itemdata%1%>").arg(n), once, CjItemPick::None});
}

QList<CjTagAction> buildActions()
{
    // The order here is the order in the menu, since entries are added one after another and later
    // only shown or hidden.
    QList<CjTagAction> actions = {
        tag("tag_content", QStringLiteral("区域标记"), "<%content%>", true),
        tag("tag_itemcontent", QStringLiteral("项目内容"), "<%content%>", true),
        tag("tag_fileid_once", QStringLiteral("页面地址"), "<%fileid%>", true),
        tag("tag_spfileid_once", QStringLiteral("分页地址"), "<%fileid%>", true),
        tag("tag_title", QStringLiteral("文章标题"), "<%title%>", true),
        tag("tag_litpic", QStringLiteral("缩略图"), "<%litpic%>", true),
        tag("tag_var", QStringLiteral("变量标记"), "<%var%>", false),
    };
    appendNumbered(actions, QStringLiteral("itemdata"), QStringLiteral("附加信息"), true);
    appendNumbered(actions, QStringLiteral("aux"), QStringLiteral("辅助地址"), true);
    actions += {
        tag("tag_fileid", QStringLiteral("页面地址"), "<%fileid%>", false),
        tag("tag_spfileid", QStringLiteral("分页地址"), "<%fileid%>", false),
        tag("tag_step", QStringLiteral("分页增量"), "<%step%>", false),
    };
    // The same texts again under names without the suffix, for fields where a value may be
    // repeated.
    appendNumbered(actions, QStringLiteral("itemdata"), QStringLiteral("附加信息"), false);
    appendNumbered(actions, QStringLiteral("aux"), QStringLiteral("辅助地址"), false);
    // The tag stays empty because its text is known only after an item is picked; pick decides
    // which items are offered.
    actions += {
        {QStringLiteral("tag_pageitem"), QStringLiteral("数据项"), QString(), false, CjItemPick::PageItems},
        {QStringLiteral("tag_pagingitem"), QStringLiteral("数据项"), QString(), false,
         CjItemPick::PagingItems},
    };
    return actions;
}

QStringList names(std::initializer_list<const char *> list)
{
    QStringList result;
    for (const char *name : list)
        result.append(QString::fromLatin1(name));
    return result;
}

} // namespace

const QList<CjTagAction> &CjTagActions()
{
    static const QList<CjTagAction> actions = buildActions();
    return actions;
}

const CjTagAction *CjTagActionNamed(const QString &name)
{
    // The loop refers to the elements of the static list, not to copies, so the returned address
    // stays valid. The comparison is case-sensitive, and an unknown or empty name gives null.
    for (const CjTagAction &action : CjTagActions()) {
        if (action.name == name)
            return &action;
    }
    return nullptr;
}

const QList<CjTagButton> &CjTagButtons()
{
    // Shared by TB3 and TB_Mlistfx, so a change here alters both buttons; area likewise serves
    // TB2, TB_Mrange and TB8.
    static const QStringList listAnalysis =
        names({"tag_fileid_once", "tag_title", "tag_litpic", "tag_var", "tag_itemdata1_once",
               "tag_itemdata2_once", "tag_itemdata3_once"});
    static const QStringList area = names({"tag_content", "tag_var"});
    // The first name matters beyond the menu: a click on TB11 inserts <%fileid%> only while the
    // field lacks it, whereas TB12 starts with tag_fileid and can insert it again and again.
    static const QList<CjTagButton> buttons = {
        {QStringLiteral("TB2"), QStringLiteral("RLlist"), area},
        {QStringLiteral("TB3"), QStringLiteral("RLlisttitle"), listAnalysis},
        {QStringLiteral("TB4"), QStringLiteral("Urlfile"),
         names({"tag_fileid", "tag_itemdata1", "tag_itemdata2", "tag_itemdata3"})},
        {QStringLiteral("TB_Mrange"), QStringLiteral("listpagerange"), area},
        {QStringLiteral("TB_Mlistfx"), QStringLiteral("listpagefx"), listAnalysis},
        {QStringLiteral("TB_Mlisturl"), QStringLiteral("listpageurl"),
         names({"tag_fileid_once", "tag_itemdata1_once", "tag_itemdata2_once", "tag_itemdata3_once"})},
        {QStringLiteral("TB11"), QStringLiteral("pagesrule"),
         names({"tag_fileid_once", "tag_var", "tag_aux1_once", "tag_aux2_once", "tag_aux3_once"})},
        {QStringLiteral("TB12"), QStringLiteral("pagesurl"),
         names({"tag_fileid", "tag_aux1", "tag_aux2", "tag_aux3", "tag_pageitem"})},
        {QStringLiteral("TB5"), QStringLiteral("itemrule"), names({"tag_itemcontent", "tag_var"})},
        {QStringLiteral("TB6"), QStringLiteral("subpageRL2"), names({"tag_spfileid_once"})},
        {QStringLiteral("TB7"), QStringLiteral("subpageurl2"),
         names({"tag_spfileid", "tag_step", "tag_pagingitem"})},
        {QStringLiteral("TB8"), QStringLiteral("RLpage"), area},
        {QStringLiteral("TB9"), QStringLiteral("RLpageurl"), names({"tag_spfileid_once", "tag_var"})},
        {QStringLiteral("TB10"), QStringLiteral("URLpage"), names({"tag_spfileid", "tag_pagingitem"})},
    };
    return buttons;
}

bool TagAlreadyPresent(const QString &text, const QString &tag)
{
    // contains() is true for an empty string, so without the first test an empty tag would always
    // count as present. A field holding <%TITLE%> refuses <%title%>.
    return !tag.isEmpty() && text.contains(tag, Qt::CaseInsensitive);
}

// The patterns carry no anchors, so each can also match inside longer text. The date patterns
// check digit counts alone: 2024-1-5 and 2024-99-99 both match the standard one. A backslash of an
// expression is written twice here because of the string literal.
const QList<RegexPreset> &RegexPresets()
{
    // "&amp;" stands in the address's character classes as those five characters, as it always has.
    static const QList<RegexPreset> presets = {
        {QStringLiteral("regex_mobile"), QStringLiteral("手机号码"), QString(),
         QStringLiteral("(13[0-9]|14[579]|15[0-3,5-9]|16[6]|17[0135678]|18[0-9]|19[89])\\d{8}")},
        {QStringLiteral("regex_email"), QStringLiteral("电子邮箱"), QString(),
         QStringLiteral("[a-zA-Z0-9_-]+@[a-zA-Z0-9_-]+(?:\\.[a-zA-Z0-9_-]+)+")},
        {QStringLiteral("regex_date"), QStringLiteral("日期（标准）"),
         QStringLiteral("匹配 xxxx-xx-xx 格式的日期"), QStringLiteral("\\d{4}-\\d{1,2}-\\d{1,2}")},
        {QStringLiteral("regex_datecn"), QStringLiteral("日期（中文）"),
         QStringLiteral("匹配 xxxx年xx月xx日 格式的日期"), QStringLiteral("\\d{4}年\\d{1,2}月\\d{1,2}日")},
        {QStringLiteral("regex_url"), QStringLiteral("完整网址"),
         QStringLiteral("匹配 http/https/ftp 协议的网址"),
         QStringLiteral(
             "(http|https|ftp)\\://([a-zA-Z0-9\\.\\-]+(\\:[a-zA-Z0-9\\.&amp;%\\$\\-]+)*@)?((25[0-5]|2["
             "0-4][0-9]|[0-1]{1}[0-9]{2}|[1-9]{1}[0-9]{1}|[1-9])\\.(25[0-5]|2[0-4][0-9]|[0-1]{1}[0-9]{2}|["
             "1-9]{1}[0-9]{1}|[1-9]|0)") +
             QStringLiteral(
                 "\\.(25[0-5]|2[0-4][0-9]|[0-1]{1}[0-9]{2}|[1-9]{1}[0-9]{1}|[1-9]|0)\\.(25[0-5]|2[0-4]["
                 "0-9]|[0-1]{1}[0-9]{2}|[1-9]{1}[0-9]{1}|[0-9])|([a-zA-Z0-9\\-]+\\.)*[a-zA-Z0-9\\-]+\\.["
                 "a-zA-Z]{2,4})(\\:[0-9]+)?(/[^/][a-zA-Z0-9\\.\\,\\?\\'\\\\/\\+&amp;%\\$#\\=~_\\-@]*)*")},
    };
    return presets;
}

/*
 * Reads and edits the page configuration, a JSON object of pages whose items form a nested object,
 * directly in the caller's document. Pages and items are addressed by their position among the
 * members, so the code needs Json to keep members in the order they were added; renaming and
 * moving therefore rebuild the object. Saving and moving items enforce the reference rule: an item
 * may name items before it on its own page or on earlier pages, but not itself or later ones. When
 * a fault is returned, the document has not been changed.
 */
#include "windows/rulecj/pageconfigmodel.h"

#include "engine/rules/names.h"
#include "gui/tagediting.h"

namespace {

constexpr int PageNameLimit = 20;
const QString NewPageName = QStringLiteral("新页面");
const QString NewItemName = QStringLiteral("数据项");
const QString ReferenceStart = QStringLiteral("<[");
const QString ReferenceEnd = QStringLiteral("]>");

// A stored text as its memo shows it, so that a tag fault's span fits the memo.
QString memoForm(const QString &stored)
{
    // CR LF is replaced before the lone CR. The other way round, each pair would become two line
    // breaks and the spans after it would be shifted.
    QString text = stored;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

Json emptyPage()
{
    Json page = Json::object();
    page["url"] = "";
    page["rule"] = "";
    page["urlrule"] = "";
    page["isspparent"] = false;
    page["items"] = Json::object();
    return page;
}

// The object with the member at position index under a new key, in the same place.
void renameMember(Json &object, size_t index, const std::string &key)
{
    // Assigning a new key to the old object would put it at the end, so the members are copied
    // over in order: a, b, c with index 1 renamed to x gives a, x, c. The key must not belong to
    // another member, or the two would merge into one.
    Json renamed = Json::object();
    size_t position = 0;
    for (auto &[name, value] : object.items())
        renamed[position++ == index ? key : name] = std::move(value);
    object = std::move(renamed);
}

// The object with the members at positions i and j in each other's place.
void swapMembers(Json &object, size_t i, size_t j)
{
    // The members are taken out into a list, where they can be swapped by position, and put back
    // in the new order. Both positions must be inside the object; the callers check this.
    std::vector<std::pair<std::string, Json>> members;
    for (auto &[name, value] : object.items())
        members.emplace_back(name, std::move(value));
    std::swap(members[i], members[j]);
    Json swapped = Json::object();
    for (auto &[name, value] : members)
        swapped[name] = std::move(value);
    object = std::move(swapped);
}

// Walks the members to the given position; a position past the end gives an empty name.
QString memberName(const Json &object, size_t index)
{
    size_t position = 0;
    for (const auto &[name, value] : object.items()) {
        if (position++ == index)
            return JsonText::fromKey(name);
    }
    return {};
}

QString smallestFreeName(const QString &stem, const QStringList &taken)
{
    for (int number = 1;; ++number) {
        const QString name = stem + QString::number(number);
        if (!taken.contains(name))
            return name;
    }
}

bool holdsReference(const TPageItem &item)
{
    // The format text counts only in mode 1; in any other mode its references are ignored, even if
    // the text is still filled in.
    return item.mod == 1 && item.rulefix.contains(ReferenceStart);
}

} // namespace

// Collects the names between the start and end marks in order of appearance, repeats included:
// "<[a]>x<[b]>" gives a and b. A start mark without an end mark after it finishes the search.
QStringList ReferencedNames(const QString &rulefix)
{
    QStringList names;
    qsizetype from = 0;
    while (true) {
        const qsizetype start = rulefix.indexOf(ReferenceStart, from);
        if (start < 0)
            break;
        const qsizetype end = rulefix.indexOf(ReferenceEnd, start + ReferenceStart.size());
        if (end < 0)
            break;
        names.append(rulefix.mid(start + ReferenceStart.size(), end - start - ReferenceStart.size()));
        // The search goes on right behind the start mark, not behind the end mark, so a start mark
        // inside a name is found as well: "<[a<[b]>" gives "a<[b" and then "b".
        from = start + ReferenceStart.size();
    }
    return names;
}

// Keeps a reference, not a copy: edits reach the caller's document at once, and that document must
// outlive the model.
CjPageConfigModel::CjPageConfigModel(Json &document) : m_document(document) {}

const Json *CjPageConfigModel::pageValue(int index) const
{
    // The central range check: other methods rely on the nullptr it gives for a bad index or a
    // document that is no object.
    if (!m_document.is_object() || index < 0 || index >= int(m_document.size()))
        return nullptr;
    auto it = m_document.begin();
    std::advance(it, index);
    return &it.value();
}

Json *CjPageConfigModel::pageValue(int index)
{
    return const_cast<Json *>(std::as_const(*this).pageValue(index));
}

const Json *CjPageConfigModel::itemsOf(int page) const
{
    const Json *value = pageValue(page);
    const Json *items = value ? JsonText::member(*value, "items") : nullptr;
    return items && items->is_object() ? items : nullptr;
}

Json &CjPageConfigModel::editablePage(int index)
{
    // Needs an index that is inside the document, since the pointer is not tested here; the
    // callers check it first. A page value that is no object is replaced by an empty page, which
    // gives the edits a place to go.
    Json &page = *pageValue(index);
    if (!page.is_object())
        page = emptyPage();
    if (!page.contains("items") || !page["items"].is_object())
        page["items"] = Json::object();
    return page;
}

Json &CjPageConfigModel::editableItems(int page)
{
    return editablePage(page)["items"];
}

QStringList CjPageConfigModel::pageNames() const
{
    QStringList names;
    if (m_document.is_object()) {
        for (const auto &[name, value] : m_document.items())
            names.append(JsonText::fromKey(name));
    }
    return names;
}

int CjPageConfigModel::pageCount() const
{
    return m_document.is_object() ? int(m_document.size()) : 0;
}

int CjPageConfigModel::pageIndex(const QString &name) const
{
    return int(pageNames().indexOf(name));
}

TPageDef CjPageConfigModel::page(int index) const
{
    TPageDef page;
    const Json *value = pageValue(index);
    // An index outside the document gives a page with default fields, so callers that must tell
    // the two apart check the index themselves.
    if (!value)
        return page;
    page.name = memberName(m_document, size_t(index));
    page.url = JsonText::readText(*value, "url");
    page.rule = JsonText::readText(*value, "rule");
    page.urlrule = JsonText::readText(*value, "urlrule");
    page.isspparent = JsonText::readBool(*value, "isspparent");
    if (const Json *items = itemsOf(index)) {
        for (const auto &[name, item] : items->items())
            page.items.append(
                PageConfig::ItemFromJson(JsonText::fromKey(name), item, PageItemReader::Editor));
    }
    return page;
}

bool CjPageConfigModel::ensurePage()
{
    // True tells the caller that the document was changed. A document with at least one page is
    // left as it is.
    if (pageCount() > 0)
        return false;
    if (!m_document.is_object())
        m_document = Json::object();
    m_document[JsonText::key(PageConfig::DefaultPageName)] = emptyPage();
    return true;
}

QStringList CjPageConfigModel::itemNames(int page) const
{
    QStringList names;
    if (const Json *items = itemsOf(page)) {
        for (const auto &[name, value] : items->items())
            names.append(JsonText::fromKey(name));
    }
    return names;
}

int CjPageConfigModel::itemCount(int page) const
{
    const Json *items = itemsOf(page);
    return items ? int(items->size()) : 0;
}

TPageItem CjPageConfigModel::item(int page, const QString &name) const
{
    const Json *items = itemsOf(page);
    const Json *value = items ? JsonText::member(*items, JsonText::key(name).c_str()) : nullptr;
    // An item that is not found is read from a null value, as is one just added by addItem, so the
    // caller gets an item under the asked name in both cases.
    return PageConfig::ItemFromJson(name, value ? *value : Json(), PageItemReader::Editor);
}

int CjPageConfigModel::pageOfItem(const QString &name) const
{
    // The first page holding the name wins. Callers use the -1 for "on no page" in comparisons,
    // where it is below every page index.
    for (int page = 0; page < pageCount(); ++page) {
        if (itemNames(page).contains(name))
            return page;
    }
    return -1;
}

QStringList CjPageConfigModel::allItemNames() const
{
    QStringList names;
    for (int page = 0; page < pageCount(); ++page)
        names += itemNames(page);
    return names;
}

QString CjPageConfigModel::nextPageName() const
{
    return smallestFreeName(NewPageName, pageNames());
}

QString CjPageConfigModel::nextItemName() const
{
    // The taken names come from all pages, because saveItem refuses a name that is in use on any
    // page.
    return smallestFreeName(NewItemName, allItemNames());
}

int CjPageConfigModel::addPage(const QString &name)
{
    if (!m_document.is_object())
        m_document = Json::object();
    // A page that already has this name would be overwritten with an empty one, so the name must
    // be free, as one from nextPageName is.
    m_document[JsonText::key(name)] = emptyPage();
    return pageIndex(name);
}

std::optional<QString> CjPageConfigModel::pageDeleteFault(int index) const
{
    // Comes first, so the sole page is refused even when no page is selected. The item count is
    // asked after the range check, when the index is known to be good.
    if (pageCount() <= 1)
        return QStringLiteral("不能删除唯一的页面");
    if (index < 0 || index >= pageCount())
        return QStringLiteral("没有选择要删除的页面");
    if (itemCount(index) > 0)
        return QStringLiteral("当前页面有下属数据项，请先删除数据项后再删除页面");
    return std::nullopt;
}

void CjPageConfigModel::deletePage(int index)
{
    // The items are not looked at here; pageDeleteFault is the check to ask beforehand. An index
    // outside the document changes nothing.
    if (pageValue(index))
        m_document.erase(JsonText::key(memberName(m_document, size_t(index))));
}

bool CjPageConfigModel::movePage(int index, int delta)
{
    const int other = index + delta;
    // Checks both ends, so moving the first page by -1 or the last by 1 returns false and leaves
    // the order alone.
    if (!pageValue(index) || !pageValue(other))
        return false;
    swapMembers(m_document, size_t(index), size_t(other));
    return true;
}

std::optional<CjFault> CjPageConfigModel::savePage(int index, const QString &name, const QString &rule,
                                                   const QString &urlrule)
{
    if (!pageValue(index))
        return std::nullopt;
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return CjFault{QStringLiteral("页面名称不能为空"), CjField::PageName};
    if (trimmed.size() > PageNameLimit)
        return CjFault{QStringLiteral("页面名称不能超过20字"), CjField::PageName};
    if (!IsValidConfigName(trimmed, NameKind::PageOrItem))
        return CjFault{PageNameCharactersMessage, CjField::PageName};
    // The page's own position is allowed, so saving without a new name is no duplicate.
    const int taken = pageIndex(trimmed);
    if (taken >= 0 && taken != index)
        return CjFault{QStringLiteral("页面名称重复，请修改"), CjField::PageName, 0, -1};
    // A line break at the end would make the rule ask for white space after its match.
    QString storedRule = rule;
    // The loop takes off CR and LF one at a time, so several breaks at the end go in either form,
    // while breaks inside the rule stay.
    while (storedRule.endsWith(u'\n') || storedRule.endsWith(u'\r'))
        storedRule.chop(1);
    Json &page = editablePage(index);
    page["rule"] = storedRule.toStdString();
    page["urlrule"] = urlrule.trimmed().toStdString();
    // Must come last: the rename rebuilds the document, and the page reference taken above is no
    // longer valid after it.
    renameMember(m_document, size_t(index), JsonText::key(trimmed));
    return std::nullopt;
}

int CjPageConfigModel::addItem(int page, const QString &name)
{
    if (!pageValue(page))
        return -1;
    // A null value holds the place until saveItem stores the fields. A name already on the page
    // would lose its item, so it must be new.
    editableItems(page)[JsonText::key(name)] = nullptr;
    return int(itemNames(page).indexOf(name));
}

void CjPageConfigModel::deleteItem(int page, const QString &name)
{
    // The guard is also what keeps editableItems from being called with a page that does not
    // exist.
    if (itemsOf(page))
        editableItems(page).erase(JsonText::key(name));
}

std::optional<QString> CjPageConfigModel::moveItem(int page, int index, int delta)
{
    QStringList order = itemNames(page);
    const int other = index + delta;
    if (index < 0 || other < 0 || index >= order.size() || other >= order.size())
        return std::nullopt;
    // The new order is tried on the names alone and checked before the document is touched. If the
    // item at 1 refers to the one at 0, moving it up puts its reference behind it, and the move is
    // refused.
    order.swapItemsAt(index, other);
    const QString fault = paras_chkquote(page, order);
    if (!fault.isEmpty())
        return fault + QStringLiteral("，不能移动");
    swapMembers(editableItems(page), size_t(index), size_t(other));
    return std::nullopt;
}

std::optional<CjFault> CjPageConfigModel::saveItem(int page, int index, const TPageItem &item)
{
    QStringList names = itemNames(page);
    if (index < 0 || index >= names.size())
        return std::nullopt;
    const QString name = item.name.trimmed();
    if (name.isEmpty())
        return CjFault{QStringLiteral("数据项名称不能为空"), CjField::ItemName};
    if (PageConfig::IsReservedItemName(name))
        return CjFault{QStringLiteral("不能使用保留数据项名称"), CjField::ItemName, 0, -1};
    if (!IsValidConfigName(name, NameKind::PageOrItem))
        return CjFault{ItemNameCharactersMessage, CjField::ItemName, 0, -1};
    // The search covers all pages. A name that stays the same is left out of it, as it would find
    // the item itself.
    if (name != names.at(index) && pageOfItem(name) >= 0)
        return CjFault{QStringLiteral("数据项名称不能重复"), CjField::ItemName, 0, -1};

    // Just the text of the chosen mode is checked, so a faulty text left in the other field does
    // not block the save. The memo form keeps the fault's span in step with what the user sees.
    if (item.mod == 0) {
        if (const std::optional<TagFault> fault =
                TagFaultOf(memoForm(item.rule), 0, QStringLiteral("数据项采集规则标记使用错误，请修改")))
            return CjFault{fault->message, CjField::ItemRule, fault->start, fault->length};
    } else if (item.mod == 1) {
        if (const std::optional<TagFault> fault =
                TagFaultOf(memoForm(item.rulefix), 2, QStringLiteral("数据项内容格式标记使用错误，请修改")))
            return CjFault{fault->message, CjField::ItemFix, fault->start, fault->length};
        // The list takes the new name, so that the references are checked against the page as it
        // will be after the save.
        names[index] = name;
        for (const QString &reference : ReferencedNames(item.rulefix)) {
            QString message;
            const int position = int(names.indexOf(reference));
            // A reference to an item of this page is judged by position, any other by its page.
            // With page 1 and index 1, position 2 or an owner on page 2 is refused, while an owner
            // on page 0 passes. A name that no item bears gives -1 and passes too, which the list
            // values offered by quotableNames need.
            const int owner = position < 0 ? pageOfItem(reference) : page;
            if (reference == name)
                message = QStringLiteral("数据项不能引用自身！");
            else if (position > index)
                message = QStringLiteral("不能引用位于其后的数据项[") + reference + u']';
            else if (owner > page)
                message = QStringLiteral("不能引用位于下级采集页[") + pageNames().at(owner) +
                          QStringLiteral("]的数据项[") + reference + u']';
            if (!message.isEmpty())
                return CjFault{message, CjField::ItemFix, 0, -1};
        }
    }

    // The copy takes the trimmed name and loses its value, so that the value handed in does not
    // reach the configuration.
    TPageItem stored = item;
    stored.name = name;
    stored.value.clear();
    Json &items = editableItems(page);
    // Stored under the old key first and renamed afterwards, which keeps the item's position.
    // Writing straight to a new key would add a second member at the end.
    items[JsonText::key(itemNames(page).at(index))] = PageConfig::ItemToJson(stored);
    renameMember(items, size_t(index), JsonText::key(name));
    return std::nullopt;
}

// Checks the references of a page's items against the given order, which may be one that is not
// stored yet, as in moveItem. The loops do not stop at a fault, so with several the message of the
// last one is returned; an empty string means none was found.
QString CjPageConfigModel::paras_chkquote(int page, const QStringList &order) const
{
    QString fault;
    for (int position = 0; position < order.size(); ++position) {
        const QString &name = order.at(position);
        const TPageItem shown = item(page, name);
        if (!holdsReference(shown))
            continue;
        const QString prefix = QStringLiteral("数据项[") + name + u']';
        for (const QString &reference : ReferencedNames(shown.rulefix)) {
            // Positions come from the given order, not from the document. With the order A, B, a
            // reference from A to B has at = 1 and position = 0, which is a fault.
            const int at = int(order.indexOf(reference));
            const int owner = at < 0 ? pageOfItem(reference) : page;
            if (reference == name)
                fault = prefix + QStringLiteral("不能引用自身");
            else if (at > position)
                fault = prefix + QStringLiteral("不能引用位于其后的数据项[") + reference + u']';
            else if (owner > page)
                fault = prefix + QStringLiteral("不能引用位于下级采集页[") + pageNames().at(owner) +
                        QStringLiteral("]的数据项[") + reference + u']';
        }
    }
    return fault;
}

QStringList CjPageConfigModel::quotableNames(int pageidx, int itemidx, bool issubp,
                                             const QString &listAnalysisRule) const
{
    QStringList names = {QStringLiteral("列表网址"), QStringLiteral("列表文章网址"),
                         QStringLiteral("列表标题"), QStringLiteral("文章真实网址")};
    const struct
    {
        const char16_t *tag;
        const char16_t *name;
    } listValues[] = {
        {u"<%litpic%>", u"列表缩略图"},
        {u"<%itemdata1%>", u"列表附加信息1"},
        {u"<%itemdata2%>", u"列表附加信息2"},
        {u"<%itemdata3%>", u"列表附加信息3"},
    };
    // The optional list values are offered when the list rule contains their tag, in upper or
    // lower case, since the rule collects them through it.
    for (const auto &value : listValues) {
        if (listAnalysisRule.contains(QString::fromUtf16(value.tag), Qt::CaseInsensitive))
            names.append(QString::fromUtf16(value.name));
    }
    // Without a page the list values are all there is to offer.
    if (pageidx < 0)
        return names;
    // Earlier pages give all their items; the page itself gives those before itemidx. For page 1
    // and itemidx 2 that is all of page 0 and the own items 0 and 1. Passing the item count as
    // itemidx offers the whole page.
    for (int page = 0; page < pageidx && page < pageCount(); ++page)
        names += itemNames(page);
    const QStringList own = itemNames(pageidx);
    for (int position = 0; position < itemidx && position < own.size(); ++position) {
        const TPageItem candidate = item(pageidx, own.at(position));
        // A paging template leaves out the page's own items that are marked issp or that refer to
        // other names; items of earlier pages are not filtered.
        if (issubp && (candidate.issp || holdsReference(candidate)))
            continue;
        names.append(candidate.name);
    }
    return names;
}

QString CjPageConfigModel::itemcanquoted(int pageidx, int itemidx, bool issubp,
                                         const QString &listAnalysisRule) const
{
    // One name a line, with no line break after the last.
    return quotableNames(pageidx, itemidx, issubp, listAnalysisRule).join(QStringLiteral("\r\n"));
}

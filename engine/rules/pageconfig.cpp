/*
 * Reads, writes and converts the page configuration, a JSON object of pages whose items are
 * objects too, and the separate JSON array of list pages. Reading runs from ParsePages through
 * PagesFromJson to ItemFromJson; writing goes back through WritePages, PageToJson and ItemToJson.
 * Both directions walk the one table itemMembers, so a field added there is read and written
 * alike. ConvertLegacy builds the same kind of document from older columns, but its items follow
 * legacyOrder. The name checks keep out characters of the marker language and the names that
 * list-row references already use.
 */
#include "engine/rules/pageconfig.h"

#include "engine/rules/rulepattern.h"
#include "engine/text/text.h"

#include <QRegularExpression>
#include <QSet>

#include <span>

namespace PageConfig {
namespace {

// One member of an item object: its key and the field it fills, of one of three kinds.
struct ItemMember
{
    const char *key;
    // Exactly one of the three pointers is set in a table row. Readers and writers test text, then
    // flag, and take number for granted after that, so a row with none set would go through a null
    // member pointer.
    QString TPageItem::*text = nullptr;
    bool TPageItem::*flag = nullptr;
    int TPageItem::*number = nullptr;
};

// In the order the editor writes them.
const ItemMember itemMembers[] = {
    {"mod", nullptr, nullptr, &TPageItem::mod},
    {"rule", &TPageItem::rule},
    {"rulefix", &TPageItem::rulefix},
    {"ruleregex", &TPageItem::ruleregex},
    {"value", &TPageItem::value},
    {"zlgroup", &TPageItem::zlgroup},
    {"hzlgroup", &TPageItem::hzlgroup},
    {"isglobal", nullptr, &TPageItem::isglobal},
    {"isreviseurl", nullptr, &TPageItem::isreviseurl},
    {"isfake", nullptr, &TPageItem::isfake},
    {"istrans", nullptr, &TPageItem::istrans},
    {"issp", nullptr, &TPageItem::issp},
    {"istotrim", nullptr, &TPageItem::istotrim},
    {"isnonull", nullptr, &TPageItem::isnonull},
    {"isdecode", nullptr, &TPageItem::isdecode},
    {"charcase", nullptr, nullptr, &TPageItem::charcase},
    {"istopy", nullptr, &TPageItem::istopy},
    {"isdown", nullptr, &TPageItem::isdown},
    {"isurl", nullptr, &TPageItem::isurl},
    {"extname", &TPageItem::extname},
    {"splitcode", &TPageItem::splitcode},
    {"noreferer", nullptr, &TPageItem::noreferer},
    {"cutlen", nullptr, nullptr, &TPageItem::cutlen},
    {"isws", nullptr, &TPageItem::isws},
    {"wsslen", nullptr, nullptr, &TPageItem::wsslen},
    {"wselen", nullptr, nullptr, &TPageItem::wselen},
    {"wssnum", nullptr, nullptr, &TPageItem::wssnum},
    {"wsenum", nullptr, nullptr, &TPageItem::wsenum},
    {"wschar", &TPageItem::wschar},
    {"regexcase", nullptr, &TPageItem::regexcase},
    {"regexglobal", nullptr, &TPageItem::regexglobal},
    {"regexmline", nullptr, &TPageItem::regexmline},
    {"regexnull", nullptr, &TPageItem::regexnull},
    {"regexsp", nullptr, &TPageItem::regexsp},
    {"regexgroup", nullptr, &TPageItem::regexgroup},
};

// The order in which the conversion of older rules writes an item: no value, the URL flag early.
const char *const legacyOrder[] = {
    "mod",       "rule",        "rulefix",    "ruleregex", "isreviseurl", "zlgroup",    "hzlgroup",
    "isglobal",  "isfake",      "istrans",    "issp",      "istotrim",    "isnonull",   "isdecode",
    "charcase",  "istopy",      "isdown",     "isurl",     "extname",     "splitcode",  "noreferer",
    "cutlen",    "isws",        "wsslen",     "wselen",    "wssnum",      "wsenum",     "wschar",
    "regexcase", "regexglobal", "regexmline", "regexnull", "regexsp",     "regexgroup",
};

// The key must have a row in itemMembers: the end of the loop is declared unreachable, so a key
// added to legacyOrder without a row there is undefined behaviour, not an error result.
const ItemMember &memberOf(const char *key)
{
    for (const ItemMember &member : itemMembers) {
        if (qstrcmp(member.key, key) == 0)
            return member;
    }
    Q_UNREACHABLE();
}

void putMember(Json &object, const ItemMember &member, const TPageItem &item)
{
    if (member.text)
        object[member.key] = (item.*member.text).toStdString();
    else if (member.flag)
        object[member.key] = item.*member.flag;
    else
        object[member.key] = item.*member.number;
}

// Members go in as the order lists them, and one it does not list stays out of the object, as
// "value" does with legacyOrder.
Json itemJsonInOrder(const TPageItem &item, std::span<const char *const> order)
{
    Json object = Json::object();
    for (const char *key : order)
        putMember(object, memberOf(key), item);
    return object;
}

// The same set that IsValidConfigName in names.cpp reserves for NameKind::PageOrItem; a change to
// one has to be made in the other as well.
const QString forbiddenNameCharacters = QStringLiteral("<>=[]/@%'");

bool hasForbiddenCharacter(const QString &name, const QString &forbidden)
{
    for (const QChar c : name) {
        if (forbidden.contains(c))
            return true;
    }
    return false;
}

// A flag of the older positional flag block: a number other than 0, or the word true in any case.
bool legacyFlag(const QString &part)
{
    // " 1 " and "TRUE" are true; "0", "0.0", an empty part and any other word are false.
    const QString text = part.trimmed();
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    if (isNumber)
        return number != 0;
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

int legacyNumber(const QString &part)
{
    // Empty, overflowing or non-integer text gives 0, so "12" gives 12 but "12.5" gives 0.
    bool ok = false;
    const int number = part.trimmed().toInt(&ok);
    return ok ? number : 0;
}

QString stripDoubleQuotes(QString text)
{
    // Takes off every quote at either end, not one matching pair. A text made of quotes alone
    // becomes empty, which also ends both loops.
    while (text.startsWith(QLatin1Char('"')))
        text.remove(0, 1);
    while (text.endsWith(QLatin1Char('"')))
        text.chop(1);
    return text;
}

// Positions of the flag block; each group is read only when the block has more parts than its threshold.
void applyLegacyFlags(TPageItem &item, const QString &flagBlock)
{
    // Empty parts are kept by the split, so positions never shift: "1,,1,g" has four parts and
    // sets isglobal and isurl, clears isdown and puts "g" in zlgroup. An empty block has one part
    // and leaves the item at its defaults.
    const QStringList f = flagBlock.split(QLatin1Char(','));
    const qsizetype n = f.size();
    if (n > 3) {
        item.isglobal = legacyFlag(f[0]);
        item.isdown = legacyFlag(f[1]);
        item.isurl = legacyFlag(f[2]);
        item.zlgroup = f[3];
    }
    if (n > 4)
        item.isfake = legacyFlag(f[4]);
    if (n > 5)
        item.extname = f[5];
    if (n > 6)
        item.issp = legacyFlag(f[6]);
    // These two are read as a pair, so a block of exactly eight parts leaves both as they were.
    if (n > 8) {
        item.istotrim = legacyFlag(f[7]);
        item.isnonull = legacyFlag(f[8]);
    }
    if (n > 9)
        item.isdecode = legacyFlag(f[9]);
    if (n > 10)
        item.splitcode = stripDoubleQuotes(f[10]);
    if (n > 11)
        item.noreferer = legacyFlag(f[11]);
    if (n > 12)
        item.cutlen = legacyNumber(f[12]);
    if (n > 13)
        item.istopy = legacyFlag(f[13]);
    if (n > 14)
        item.charcase = legacyNumber(f[14]);
    if (n > 15)
        item.hzlgroup = f[15];
}

Json legacyItem(const QString &name, const LegacyColumns &columns, bool istrimrule)
{
    TPageItem item;
    // The name serves as the key into the old columns, so it has to be the name as written there,
    // without the "_" that ConvertLegacy may put before the stored one.
    item.rule = NamedAtBlock(name, columns.userpararule);
    // Trimming comes before the isEmpty tests below: with istrimrule a rule of blanks counts as
    // empty and lets the list-row reference step in, without it the blanks count as a rule.
    if (istrimrule)
        item.rule = item.rule.trimmed();
    item.isreviseurl = true;
    // This item takes the list-row reference whether or not it has a rule of its own; the two
    // below take theirs just when their rule is empty.
    if (name == QStringLiteral("文章网址")) {
        item.mod = 1;
        item.rulefix = QStringLiteral("<[列表文章网址]>");
        item.isreviseurl = false;
    } else if (name == QStringLiteral("缩略图") && item.rule.isEmpty()) {
        item.mod = 1;
        item.rulefix = QStringLiteral("<[列表缩略图]>");
    } else if (name == QStringLiteral("标题") && item.rule.isEmpty()) {
        item.mod = 1;
        item.rulefix = QStringLiteral("<[列表标题]>");
    }
    // The flag block touches none of mod, rule, rulefix and isreviseurl, so the choices made above
    // stand.
    applyLegacyFlags(item, NamedAtBlock(name, columns.userparaflag));
    return itemJsonInOrder(item, legacyOrder);
}

} // namespace

// The names that articleValues in fieldrefs.cpp fills from the list row. There the first value of
// a name wins and the list row is added first, so a reference could never reach an item with one
// of these names. The two lists have to stay in step.
const QStringList &ReservedItemNames()
{
    static const QStringList names = {
        QStringLiteral("列表网址"),      QStringLiteral("列表文章网址"),  QStringLiteral("列表标题"),
        QStringLiteral("列表缩略图"),    QStringLiteral("列表附加信息1"), QStringLiteral("列表附加信息2"),
        QStringLiteral("列表附加信息3"), QStringLiteral("文章真实网址"),
    };
    return names;
}

bool IsReservedItemName(const QString &name)
{
    // An exact comparison, so blanks around the name would hide a match; callers pass it trimmed.
    return ReservedItemNames().contains(name);
}

bool IsValidPageName(const QString &name)
{
    // Blanks at the ends count neither as characters nor towards the limit. The limit is in UTF-16
    // units, so a character outside the basic plane uses two of the 20.
    const QString trimmed = name.trimmed();
    return !trimmed.isEmpty() && trimmed.size() <= 20 &&
           !hasForbiddenCharacter(trimmed, forbiddenNameCharacters);
}

bool IsValidListPageName(const QString &name)
{
    return IsValidPageName(name) && !name.contains(QLatin1Char('"'));
}

bool IsValidItemName(const QString &name)
{
    // Item names have no length limit, unlike page names, but must not be reserved.
    const QString trimmed = name.trimmed();
    return !trimmed.isEmpty() && !hasForbiddenCharacter(trimmed, forbiddenNameCharacters) &&
           !IsReservedItemName(trimmed);
}

Json DefaultDocument()
{
    Json items = Json::object();
    // The items are null, not objects. PagesFromJson still makes one TPageItem for each, since it
    // passes on whatever value stands under the name.
    for (const char *name : {"标题", "正文", "缩略图"})
        items[name] = nullptr;
    Json page = Json::object();
    page["url"] = "";
    page["rule"] = "";
    page["urlrule"] = "";
    page["isspparent"] = false;
    page["items"] = items;
    Json document = Json::object();
    document[DefaultPageName.toStdString()] = page;
    return document;
}

QString DefaultText()
{
    return JsonText::write(DefaultDocument());
}

TPageItem ItemFromJson(const QString &name, const Json &value, PageItemReader reader)
{
    TPageItem item;
    item.name = name;
    // The reader's own defaults must be set before the loop, which hands each field's current
    // value on as the fallback. An item without "wsenum" thus comes out with 5 for the pipeline,
    // while a stored number replaces it.
    if (reader == PageItemReader::Pipeline)
        item.wsenum = 5;
    else
        item.wschar = QStringLiteral(" ");
    for (const ItemMember &member : itemMembers) {
        if (member.text)
            item.*member.text = JsonText::readText(value, member.key, item.*member.text);
        else if (member.flag)
            item.*member.flag = JsonText::readBool(value, member.key, item.*member.flag);
        else
            item.*member.number = JsonText::readInt(value, member.key, item.*member.number);
    }
    return item;
}

bool ParsePages(const QString &text, QList<TPageDef> *pages, PageItemReader reader)
{
    Json document;
    // The outcome of the parse is not tested here; PagesFromJson decides by whether the document
    // is an object.
    JsonText::parseObject(text, &document);
    return PagesFromJson(document, pages, reader);
}

bool PagesFromJson(const Json &document, QList<TPageDef> *pages, PageItemReader reader)
{
    // The list is emptied even when the call then fails, so no pages of an earlier read survive.
    // An empty object succeeds with no pages.
    pages->clear();
    if (!document.is_object())
        return false;
    for (const auto &[key, value] : document.items()) {
        TPageDef page;
        page.name = JsonText::fromKey(key);
        page.url = JsonText::readText(value, "url");
        page.rule = JsonText::readText(value, "rule");
        page.urlrule = JsonText::readText(value, "urlrule");
        page.isspparent = JsonText::readBool(value, "isspparent");
        // A page whose "items" is missing or not an object still joins the list, just without
        // items.
        if (const Json *items = JsonText::member(value, "items"); items && items->is_object()) {
            for (const auto &[itemName, itemValue] : items->items())
                page.items << ItemFromJson(JsonText::fromKey(itemName), itemValue, reader);
        }
        pages->append(page);
    }
    return true;
}

QList<TPageDef> PagesOrDefault(const QString &text, PageItemReader reader)
{
    QList<TPageDef> pages;
    // Both tests are needed: "{}" parses well but holds no page. The default goes through the same
    // reader, so its items get the same defaults as stored ones.
    if (!ParsePages(text, &pages, reader) || pages.isEmpty())
        ParsePages(DefaultText(), &pages, reader);
    return pages;
}

Json ItemToJson(const TPageItem &item)
{
    Json object = Json::object();
    for (const ItemMember &member : itemMembers)
        putMember(object, member, item);
    return object;
}

Json PageToJson(const TPageDef &page)
{
    Json items = Json::object();
    for (const TPageItem &item : page.items)
        items[JsonText::key(item.name)] = ItemToJson(item);
    Json object = Json::object();
    object["url"] = page.url.toStdString();
    object["rule"] = page.rule.toStdString();
    // Of the three texts, urlrule alone is trimmed; blanks around url and rule are kept.
    object["urlrule"] = page.urlrule.trimmed().toStdString();
    object["isspparent"] = page.isspparent;
    object["items"] = items;
    return object;
}

QString WritePages(const QList<TPageDef> &pages)
{
    Json document = Json::object();
    for (const TPageDef &page : pages)
        document[JsonText::key(page.name)] = PageToJson(page);
    return JsonText::write(document);
}

bool ParseListPages(const QString &text, QList<TListPage> *pages)
{
    pages->clear();
    Json document;
    // The pages are already cleared here, so a failure leaves an empty list. "[]" also leaves it
    // empty but returns true, which lets a caller tell the two apart.
    if (!JsonText::parse(text, &document) || !document.is_array())
        return false;
    for (const Json &element : document) {
        TListPage page;
        page.name = JsonText::readText(element, "name", NewListPageName);
        page.sort = JsonText::readInt(element, "sort");
        page.num = JsonText::readInt(element, "num");
        page.range = JsonText::readText(element, "range");
        page.fx = JsonText::readText(element, "fx");
        page.url = JsonText::readText(element, "url");
        pages->append(page);
    }
    return true;
}

Json ListPageToJson(const TListPage &page)
{
    // These are the members ParseListPages reads; a new one has to be added in both places.
    Json object = Json::object();
    object["name"] = page.name.toStdString();
    object["sort"] = page.sort;
    object["num"] = page.num;
    object["range"] = page.range.toStdString();
    object["fx"] = page.fx.toStdString();
    object["url"] = page.url.toStdString();
    return object;
}

QString WriteListPages(const QList<TListPage> &pages)
{
    // An array, so pages that share a name are all kept, in list order, where WritePages would
    // merge them.
    Json document = Json::array();
    for (const TListPage &page : pages)
        document.push_back(ListPageToJson(page));
    return JsonText::write(document);
}

bool IsMlist(const QString &mlistpages)
{
    // A search of the text, without parsing. ListPageToJson gives each page a "name" member, so a
    // written list with a page in it passes, while an empty text and "[]" do not.
    return mlistpages.contains(QLatin1String("\"name\""), Qt::CaseInsensitive);
}

QString WriteRuleConfigs(bool syncookies, bool containheader, const QString &mlistpages,
                         const QString &useragents, const QString &pageconfig)
{
    // Page configuration that parses is written anew in the form JsonText::write gives; text that
    // does not parse is stored as it came rather than lost.
    Json document;
    const QString compactPages =
        JsonText::parse(pageconfig, &document) ? JsonText::write(document) : pageconfig;
    Json configs = Json::object();
    configs["syncookies"] = syncookies;
    configs["containheader"] = containheader;
    // The list pages and the page configuration go in as strings holding JSON, not as nested
    // objects, so a reader has to parse them a second time.
    configs["mlistpages"] = mlistpages.toStdString();
    configs["useragents"] = useragents.trimmed().toStdString();
    configs["pageconfig"] = compactPages.toStdString();
    return JsonText::write(configs);
}

void MarkPagingPage(Json &document, const QString &spfrompage)
{
    if (!document.is_object())
        return;
    for (auto &[name, page] : document.items()) {
        // Sets the flag on the named page and clears it on the others in one pass, so no two pages
        // carry it. A name that no page has clears it everywhere.
        if (page.is_object())
            page["isspparent"] = JsonText::fromKey(name) == spfrompage;
    }
}

QString SaveListPage(const QString &mlistpages, int index, const TListPage &page)
{
    Json document;
    if (!JsonText::parse(mlistpages, &document) || !document.is_array())
        document = Json::array();
    // The index counts from 0. With three pages, 2 replaces the last one, while 3 or -1 appends a
    // fourth; elements that are not replaced stay as parsed.
    if (index >= 0 && index < int(document.size()))
        document[size_t(index)] = ListPageToJson(page);
    else
        document.push_back(ListPageToJson(page));
    return JsonText::write(document);
}

QString RewriteListReferences(const QString &text)
{
    static const char *const names[] = {"标题", "文章网址", "缩略图", "附加信息1", "附加信息2", "附加信息3"};
    QString result = text;
    // "<[标题]>" becomes "<[列表标题]>", a name the list row fills. Running it again changes nothing,
    // because the name sought must follow "<[" directly.
    for (const char *name : names) {
        const QString field = QString::fromUtf8(name);
        result.replace(QStringLiteral("<[") + field + QStringLiteral("]>"),
                       QStringLiteral("<[列表") + field + QStringLiteral("]>"), Qt::CaseInsensitive);
    }
    return result;
}

QString ConvertLegacy(const LegacyColumns &columns, bool istrimrule)
{
    static const QRegularExpression blockTag(QStringLiteral(R"(<@[\s\S]*?@>)"));
    QString claimedText = columns.pagesitem;
    // Opening and closing tags both become line breaks, so only the item names are left, one a
    // line: "<@p@>a", "b<@/p@>" yields a and b.
    claimedText.replace(blockTag, QStringLiteral("\r\n"));
    QSet<QString> claimed;
    for (const QString &line : SplitLines(claimedText))
        claimed.insert(line.trimmed());
    QStringList unassigned;
    // Collects the items that no page lists, in their stored order. This has to be finished before
    // the page loop, whose first page takes them.
    for (const QString &line : SplitLines(columns.userparaname.trimmed())) {
        const QString name = line.trimmed();
        if (!name.isEmpty() && !claimed.contains(name))
            unassigned << name;
    }
    const QString pagesurl = columns.pagesurl.contains(QLatin1String("<["))
                                 ? RewriteListReferences(columns.pagesurl)
                                 : columns.pagesurl;

    Json document = Json::object();
    for (const QString &line : SplitLines(columns.pagesname)) {
        const QString pageName = line.trimmed();
        if (pageName.isEmpty())
            continue;
        // The first page made also takes the items no page claims, ahead of its own.
        QStringList itemNames = document.empty() ? unassigned : QStringList();
        itemNames += SplitLines(NamedAtBlock(pageName, columns.pagesitem));
        Json items = Json::object();
        for (const QString &rawName : std::as_const(itemNames)) {
            const QString name = rawName.trimmed();
            if (name.isEmpty())
                continue;
            // The prefix keeps an old item apart from the list-row name: 列表标题 is stored as _列表标题.
            // legacyItem still gets the plain name, under which the old columns hold its rule and
            // flags.
            const QString stored = IsReservedItemName(name) ? QStringLiteral("_") + name : name;
            items[JsonText::key(stored)] = legacyItem(name, columns, istrimrule);
        }
        Json page = Json::object();
        page["rule"] = NamedAtBlock(pageName, columns.pagesrule).toStdString();
        page["urlrule"] = NamedAtBlock(pageName, pagesurl).trimmed().toStdString();
        page["isspparent"] = columns.spfrompage == pageName;
        page["items"] = items;
        document[JsonText::key(pageName)] = page;
    }
    // When no line of pagesname holds a name, the default document is returned, so the result has
    // at least one page.
    return document.empty() ? DefaultText() : JsonText::write(document);
}

} // namespace PageConfig

/*
 * Turns rows of the settings database into the rule and plan records the program runs with, and
 * checks that those records are complete enough to run. A load goes through one shared frame that
 * looks the row up by id and hands it to readers: first those that copy and clean the columns,
 * then those that parse JSON, which partly rely on fields the first have filled. The outcome stays
 * in the record as have and errmsg, and the checkers begin with have, so a record has to be loaded
 * before it is checked. Trimming and one default delay come from the shared BaseSettings, the
 * connection from DM.
 */
#include "engine/data/loaders.h"

#include "engine/data/rowreader.h"
#include "engine/data/secretstore.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/platform/programfolder.h"
#include "engine/rules/pageconfig.h"
#include "engine/rules/regexhelpers.h"
#include "engine/rules/rulepattern.h"
#include "engine/text/json.h"
#include "engine/text/random.h"
#include "engine/text/text.h"

#include <exception>

namespace {

QString joinLines(const QString &text, const QString &separator)
{
    return SplitLines(text).join(separator);
}

// An address field left at the editor's "http://" means no address.
QString unlessBareScheme(const QString &url)
{
    return url.compare(QLatin1String("http://"), Qt::CaseInsensitive) == 0 ? QString() : url;
}

// With trim off the text stays as stored, so blanks at either end remain part of a rule.
QString trimmedIf(const QString &text, bool trim)
{
    return trim ? text.trimmed() : text;
}

// charset (or the publishing rule's codepage column) 1 means "the code page the user typed".
int derivedCodePage(int charset, const QString &usercodepage)
{
    // Any value but 1 is taken as the code page itself: 936 gives 936 whatever usercodepage holds.
    // With 1, " 65001 " gives 65001, while text that is not a number gives 0.
    if (charset != 1)
        return charset;
    bool ok = false;
    const int number = usercodepage.trimmed().toInt(&ok);
    return ok ? number : 0;
}

QString unprotected(const QString &stored)
{
    return SecretStore::unprotect(stored);
}

QStringList nonEmptyLines(const QString &text)
{
    return SplitLines(text, Qt::SkipEmptyParts);
}

QString pickUserAgent(const QString &useragents)
{
    // Empty lines are dropped before the draw, so a gap in the list cannot be picked as an agent.
    // The check for an empty list keeps RandomBelow from being called with 0.
    const QStringList lines = nonEmptyLines(useragents.trimmed());
    return lines.isEmpty() ? QString() : lines.at(RandomBelow(int(lines.size())));
}

// Copies and cleans the columns without interpreting them. readCjConfigs has to follow, since it
// parses the configs text and may rewrite the zhengliitem stored here.
void readCjColumns(const RowReader &row, TRDataCj &r)
{
    // The setting governs only the four patterns read through trimmedIf; subpageRL2 is trimmed
    // regardless.
    const bool trimRule = BaseSettings.istrimrule;
    r.id = row.integer("id");
    r.name = row.text("name").trimmed();
    r.Urllist = unlessBareScheme(row.text("Urllist").trimmed());
    r.RLlist = trimmedIf(row.text("RLlist"), trimRule);
    r.RLlisttitle = trimmedIf(row.text("RLlisttitle"), trimRule);
    r.Urlfile = unlessBareScheme(row.text("Urlfile").trimmed());
    r.subpagemax = row.integer("subpagemax");
    r.subpageflag = row.integer("subpageflag");
    r.subpagepost = row.boolean("subpagepost");
    r.RLpage = trimmedIf(row.text("RLpage"), trimRule);
    // Column and field names part here: RLpageurl fills subpageRL and URLpage fills subpageurl,
    // whereas subpageRL2 and subpageurl2 read columns of their own name.
    r.subpageRL = trimmedIf(row.text("RLpageurl"), trimRule);
    r.subpageurl = unlessBareScheme(row.text("URLpage").trimmed());
    r.subpageRL2 = row.text("subpageRL2").trimmed();
    r.subpageurl2 = row.text("subpageurl2").trimmed();
    r.subpagestart = row.text("subpagestart").trimmed();
    r.subpageend = row.text("subpageend").trimmed();
    r.subpagestep = row.integer64("subpagestep");
    r.subpagecode = row.text("subpagecode").trimmed();
    r.subpageendcode = row.text("subpageendcode").trimmed();
    r.spcodevalid = row.integer("spcodevalid");
    r.spendcodevalid = row.integer("spendcodevalid");
    r.len_t = row.integer("len_t");
    r.lentl = row.integer("lentl");
    r.urlattr = joinLines(row.text("urlattr").trimmed(), QStringLiteral("|"));
    r.ljxzlw = row.text("ljxzlw").trimmed();
    r.down = row.boolean("down");
    r.URLlogin = unlessBareScheme(row.text("URLlogin"));
    r.lgcookies = row.text("lgcookies");
    r.filetype = row.text("filetype").trimmed();
    r.filedownurl = row.text("filedownurl").trimmed();
    // Escaping comes before joining, so the "|" put between the lines stays as it is, while one
    // typed within a line still goes through EscapePattern.
    r.filedownsign = joinLines(EscapePattern(row.text("filedownsign").trimmed(), false), QStringLiteral("|"));
    r.userparaname = row.text("userparaname");
    r.userpararule = row.text("userpararule");
    r.userparaflag = row.text("userparaflag");
    r.sort = row.integer("sort");
    r.getall = row.boolean("getall");
    // A negative count is raised to 0, so later code need not expect one.
    r.getnum = std::max(0, row.integer("getnum"));
    r.pagesname = row.text("pagesname");
    r.pagesitem = row.text("pagesitem");
    // These two are emptied rather than read: ConvertCjRuleConfig takes the pagesrule and pagesurl
    // columns straight from the row. Clearing them also drops what an earlier load left in the
    // record.
    r.pagesrule.clear();
    r.pagesurl.clear();
    r.zhengliname = row.text("zhengliname");
    r.zhengliitem = row.text("zhengliitem");
    r.Compresspage = row.boolean("Compresspage");
    r.charset = row.integer("charset");
    r.usercodepage = row.text("usercodepage");
    r.codepage = derivedCodePage(r.charset, r.usercodepage);
    r.accessdelay = row.integer("accessdelay");
    r.isurlencode = row.boolean("isurlencode");
    r.cachecontrol = row.boolean("cachecontrol");
    r.usegetpost = row.boolean("usegetpost");
    r.testurl = row.text("testurl");
    r.usessl = row.boolean("usessl");
    r.listnorefer = row.boolean("listnorefer");
    r.configs = row.text("configs");
}

// Takes the raw row besides r because the conversion needs columns that readCjColumns does not
// read, such as spfrompage.
void readCjConfigs(const QSqlRecord &record, TRDataCj &r)
{
    Json configs;
    JsonText::parseObject(r.configs, &configs); // not an object: every member reads as its default
    r.syncookies = JsonText::readBool(configs, "syncookies");
    r.containheader = JsonText::readBool(configs, "containheader");
    r.mlistpages = JsonText::readText(configs, "mlistpages");
    r.useragents = JsonText::readText(configs, "useragents");
    r.pageconfig = JsonText::readText(configs, "pageconfig");

    // An empty pageconfig marks a row that still has the per-column form. The flag must be set
    // before the conversion fills the text, as afterwards the two cases would look alike.
    r.isupdatejson = r.pageconfig.isEmpty();
    if (r.isupdatejson) {
        r.pageconfig = ConvertCjRuleConfig(record);
        // Only converted rows are rewritten; a row that came with its own pageconfig keeps
        // zhengliitem as stored.
        if (r.zhengliitem.contains(QLatin1String("<[")))
            r.zhengliitem = PageConfig::RewriteListReferences(r.zhengliitem);
    }
    r.ismlist = PageConfig::IsMlist(r.mlistpages);
    // One agent is drawn per load and kept in the record; another is drawn only when the rule is
    // loaded again.
    r.pickedUserAgent = pickUserAgent(r.useragents);
}

// usenum lines drawn at random without repetition, each ending with a line break, in the order drawn;
// the whole list when usenum does not pick fewer than there are.
QString drawSynonymLines(const QString &synword, int usenum)
{
    QStringList lines = SplitLines(synword);
    // With three lines, a usenum of 2 goes on to the draw, while 0, -1, 3 or 5 returns the text
    // untouched, its own line breaks included.
    if (usenum <= 0 || usenum >= lines.size())
        return synword;
    QString drawn;
    // takeAt removes each drawn line, so no entry is used twice and the next draw has a smaller
    // bound. As usenum is below the starting size, the list cannot run empty: from a, b, c with
    // usenum 2, the indexes 2 and 0 give c, then a.
    for (int i = 0; i < usenum; ++i)
        drawn += lines.takeAt(RandomBelow(int(lines.size()))) + QStringLiteral("\r\n");
    return drawn;
}

// Drops every trailing character up to and including the space, so tabs and line breaks go as
// well; leading blanks stay. Text made only of such characters becomes empty.
QString trimRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= ' ')
        --end;
    return text.left(end);
}

void readKeyColumns(const RowReader &row, TRDataKey &r)
{
    r.id = row.integer("id");
    r.name = row.text("name");
    r.key_title = row.text("key_title").trimmed();
    r.key_content = row.text("key_content").trimmed();
    r.mg_title = row.text("mg_title").trimmed();
    r.mg_content = row.text("mg_content").trimmed();
    r.usenum = row.integer("usenum");
    // Trailing blanks go first, so that line breaks at the end of the list do not count as lines
    // to draw. usenum must already be read at this point.
    r.synword = drawSynonymLines(trimRight(row.text("synword")), r.usenum);
    r.psortlevel = row.integer("psortlevel");
    r.wordsplit = row.text("wordsplit").trimmed();
    // Tested after trimming, so a separator made only of blanks becomes "=" too.
    if (r.wordsplit.isEmpty())
        r.wordsplit = QStringLiteral("=");
    r.imgmark = row.boolean("imgmark");
    r.imgmarkfilename = row.text("imgmarkfilename");
    r.imgwz = row.integer("imgwz");
    r.imgalpha = row.integer("imgalpha");
    r.logow = float(row.real("logow"));
    r.logoh = float(row.real("logoh"));
    r.configs = row.text("configs");
    Json configs;
    JsonText::parseObject(r.configs, &configs);
    r.imgwzrandom = JsonText::readBool(configs, "imgwzrandom");
}

// ",a,b," from a list of one name a line; an empty list gives ",,".
QString commaWrapped(const QString &lines)
{
    // The outer commas put each name between two of them, so a search for ",a," finds the name a
    // but not ab.
    return QStringLiteral(",") + joinLines(lines, QStringLiteral(",")) + QStringLiteral(",");
}

// Reads the columns only. TransLang and configs are kept as raw text for readPostJson, which has
// to run next and can overrule the FTPpasv read here.
void readPostColumns(const RowReader &row, TRDataPost &r)
{
    r.id = row.integer("id");
    r.name = row.text("name");
    r.URLchk = unlessBareScheme(row.text("URLchk").trimmed());
    r.URLpost = unlessBareScheme(row.text("URLpost").trimmed());
    r.URLreply = unlessBareScheme(row.text("URLreply").trimmed());
    r.pcontent = row.text("pcontent").trimmed();
    r.replyfield = row.text("replyfield").trimmed();
    // An empty column falls back on the content field's name, which is why pcontent is read first.
    if (r.replyfield.isEmpty())
        r.replyfield = r.pcontent;
    r.isreply = row.boolean("isreply");
    // A minus sign in a stored length is dropped, so -50 reads as 50. The second argument stands
    // in where the column gives no number, which yields the pairs 0 to 200 and 0 to 5000.
    r.Len_t_s = std::abs(row.integer64("Len_t_s", 0));
    r.Len_t_l = std::abs(row.integer64("Len_t_l", 200));
    r.Len_c_s = std::abs(row.integer64("Len_c_s", 0));
    r.Len_c_l = std::abs(row.integer64("len_c_l", 5000));
    r.iscut = row.boolean("iscut");
    r.ptitle = row.text("ptitle").trimmed();
    r.puser = row.text("puser").trimmed();
    r.ppsw = row.text("ppsw").trimmed();
    r.pfiles = row.text("pfiles").trimmed();
    r.psurl = row.text("psurl").trimmed();
    // Not a column: every loaded rule gets this same name.
    r.prlyno = QStringLiteral("replyno");
    r.para1 = row.text("para1").trimmed();
    // The inner trim removes stray blanks around the stored text before unprotect sees it, the
    // outer one cleans what comes out. The two passwords below are trimmed only before, so that
    // blanks belonging to a password are not cut off here.
    r.userlist = unprotected(row.text("userlist").trimmed()).trimmed();
    r.accountmod = row.boolean("accountmod");
    r.paralist = row.text("paralist").trimmed();
    r.paralistvalue = row.text("paralistvalue").trimmed();
    r.FTP = row.boolean("FTP");
    r.FTPserver = row.text("FTPserver").trimmed();
    r.FTPport = row.integer("FTPport", 21);
    r.FTPuser = row.text("FTPuser").trimmed();
    r.FTPpsw = unprotected(row.text("FTPpsw").trimmed());
    r.FTPpasv = row.integer("FTPpasv");
    r.ftpproxytype = row.integer("ftpisproxy");
    r.ftpproxyurl = row.text("ftpproxyurl").trimmed();
    r.ftpproxyport = row.integer("ftpproxyport", 80);
    r.ftpproxyuser = row.text("ftpproxyuser").trimmed();
    r.ftpproxypwd = unprotected(row.text("ftpproxypwd").trimmed());
    // The codepage column goes to charsetcp because it may hold the marker 1; the number to work
    // with is derived into r.codepage two lines on.
    r.charsetcp = row.integer("codepage");
    r.usercodepage = row.text("usercodepage");
    r.codepage = derivedCodePage(r.charsetcp, r.usercodepage);
    r.TransLang = row.text("TransLang");
    r.TransParas = commaWrapped(row.text("TransParas"));
    r.transmod = row.integer("transmod");
    r.pathfile = row.text("pathfile").trimmed();
    r.Urlfile = row.text("URLfile").trimmed();
    r.isloginpost = row.boolean("isloginpost");
    r.postcookies = row.text("postcookies");
    r.postokcode = row.text("postokcode").trimmed();
    r.postaddurl = row.text("postaddurl");
    // The referer counts only together with isloginpost, so that flag has to be read before; with
    // the flag off a stored referer is ignored.
    r.postreferer = r.isloginpost ? row.text("postreferer").trimmed() : QString();
    r.isubb = row.boolean("isubb");
    r.iscrlf = row.boolean("iscrlf");
    r.ftpdelay = row.integer("ftpdelay");
    r.configs = row.text("configs");
}

void readPostJson(const RowReader &row, TRDataPost &r)
{
    Json translation;
    JsonText::parseObject(r.TransLang, &translation);
    r.TransLang_s = JsonText::readText(translation, "slang");
    r.TransLang_d = JsonText::readText(translation, "dlang");
    r.TransItems = commaWrapped(JsonText::readText(translation, "items"));

    Json configs;
    // Whether configs parses decides the source. With a JSON object the sub-folder comes from it,
    // even if empty, and ymupdir is not consulted. Otherwise the integer column decides, 3 giving
    // the yyyy/mm/dd/ template, and the three switches are off.
    if (JsonText::parseObject(r.configs, &configs)) {
        r.filesubpath = JsonText::readText(configs, "filesubpath");
        r.syncookies = JsonText::readBool(configs, "syncookies");
        r.useftps = JsonText::readBool(configs, "useftps");
        r.usesftp = JsonText::readBool(configs, "usesftp");
    } else {
        r.filesubpath = SubFolderTemplate(row.integer("ymupdir"));
        r.syncookies = r.useftps = r.usesftp = false;
    }
    if (r.useftps)
        r.FTPpasv = 1; // FTPS always runs passive
}

void readPlanColumns(const RowReader &row, TRDataPlan &p)
{
    p.id = row.integer("id");
    p.name = row.text("name").trimmed();
    p.rulecj = row.integer("rulecj");
    p.rulemg = row.integer("rulemg");
    p.rulepost = row.integer("rulepost");
    p.deldownfile = row.boolean("deldownfile");
    p.forcepost = row.boolean("forcepost");
    p.delerrfile = row.boolean("delerrfile");
    p.selfchk = row.boolean("selfchk");
    p.chkmode = row.integer("chkmode");
    p.prename = row.text("prename").trimmed();
    p.filepath = row.text("filepath").trimmed();
    p.postsort = row.boolean("postsort");
    // Read from the column plandelay; readPlanConfigs uses it as both the fallback and the lower
    // bound for plandelaymax, so it has to be set by then.
    p.plandelaymin = row.integer("plandelay", 30);
    p.istime = row.boolean("istime");
    p.autotime = NamedAtBlock(QStringLiteral("autotime"), row.text("autotime")).trimmed();
    p.dayaction = row.integer("dayaction");
    p.postnum = row.integer("postnum");
    p.keepfilename = row.boolean("keepfilename");
    p.samefile = row.integer("samefile", 1);
    p.configs = row.text("configs");
}

void readPlanLogs(const RowReader &row, TRDataPlan &p)
{
    const QString defaultPath = ProgramFolder() + QStringLiteral("log");
    Json logs;
    JsonText::parseObject(row.text("logs"), &logs); // not an object: all the defaults below
    p.log_use = JsonText::readBool(logs, "use");
    p.log_type = JsonText::readInt(logs, "type");
    p.log_path = JsonText::readText(logs, "path");
    // An empty path, like an absent one, means the default folder, so the check comes after the
    // read instead of a default being passed to it.
    if (p.log_path.isEmpty())
        p.log_path = defaultPath;
    p.log_maxsize = JsonText::readInt(logs, "maxsize", 100);
    p.log_cycle = JsonText::readInt(logs, "cycle", 2);
    p.log_datainfo = JsonText::readBool(logs, "data_info");
    p.log_datapost = JsonText::readBool(logs, "data_post");
    p.log_dataresult = JsonText::readBool(logs, "data_result");
    // Not a setting from the row; it is emptied so that a record loaded again does not keep the
    // earlier name.
    p.log_currfile.clear();
}

void readPlanConfigs(const RowReader &row, TRDataPlan &p)
{
    // The defaults come first because the function returns early when configs is not a JSON
    // object, and a reused record must not keep values of the plan it held before.
    p.nosaveclist = false;
    p.autorepost = false;
    p.filesubpath.clear();
    p.nextplandelay = 0;
    p.plandelaymax = p.plandelaymin;
    Json configs;
    if (!JsonText::parseObject(p.configs, &configs)) {
        p.filesubpath = SubFolderTemplate(row.integer("ymdir"));
        return;
    }
    p.filesubpath = JsonText::readText(configs, "filesubpath");
    p.nosaveclist = JsonText::readBool(configs, "nosaveclist");
    p.autorepost = JsonText::readBool(configs, "autorepost");
    // Two defaults exist: an object without this member gives the program-wide delaytime, while
    // configs that do not parse leave the 0 set above.
    p.nextplandelay = JsonText::readInt(configs, "nextplandelay", BaseSettings.delaytime);
    // The upper delay cannot fall below the lower one: with plandelaymin 30, a stored 10 becomes
    // 30 and 45 stays 45.
    p.plandelaymax = std::max(JsonText::readInt(configs, "plandelaymax"), p.plandelaymin);
}

// Returns false so that a loader can record the failure and leave in one statement. Fields filled
// before the failure keep their values, so have must be consulted before they are used.
template <typename Record> bool fail(Record &record, const QString &message)
{
    record.have = false;
    record.errmsg = message;
    return false;
}

// What differs between the loaders when no record results: the table to search and the text for
// each way of failing. table is a bare pointer, so its string must outlive the load, as a literal
// does.
struct LoaderMessages
{
    const char *table;
    QString emptyId;
    QString missing;
    QString failed;
};

// The frame every rule loader shares: the empty id, the row lookup, and any failure while filling.
template <typename Record, typename Fill>
bool loadRule(Record &record, const QString &id, const LoaderMessages &messages, Fill fill)
{
    // Text made only of blanks counts as empty and is refused before the database is touched.
    // Other text is passed on as it stands.
    if (id.trimmed().isEmpty())
        return fail(record, messages.emptyId);
    try {
        QSqlRecord row;
        // Without DM there is no connection to ask, so the case is handled as a failed query and
        // DM is not dereferenced.
        switch (DM ? ReadRowById(DM->FConnbase(), messages.table, id, &row) : RowLookup::Failed) {
        case RowLookup::Missing:
            return fail(record, messages.missing);
        case RowLookup::Failed:
            return fail(record, messages.failed);
        case RowLookup::Found:
            break;
        }
        fill(row);
        // Set only after fill has returned: an exception from it leads to the handler below, which
        // puts have to false although some fields may already be new.
        record.have = true;
        record.errmsg.clear();
        return true;
    } catch (const std::exception &) {
        return fail(record, messages.failed);
    }
}

} // namespace

QString SubFolderTemplate(int mode)
{
    // The modes differ only in where the slashes fall: for 5 March 2024 the patterns read as
    // 2024/03/, 202403/05/, 2024/03/05/ and 2024/0305/ for 1 to 4. Nothing is expanded here; the
    // result still holds the time tag.
    switch (mode) {
    case 1:
        return QStringLiteral("<[time=yyyy/mm/]>");
    case 2:
        return QStringLiteral("<[time=yyyymm/dd/]>");
    case 3:
        return QStringLiteral("<[time=yyyy/mm/dd/]>");
    case 4:
        return QStringLiteral("<[time=yyyy/mmdd/]>");
    default:
        return QString();
    }
}

bool LoadCjRule(TRDataCj &rule, const QString &id)
{
    const LoaderMessages messages{"rule_c", QStringLiteral("采集规则编号无效"),
                                  QStringLiteral("未找到该采集规则"),
                                  QStringLiteral("初始化采集规则出现异常")};
    return loadRule(rule, id, messages, [&rule](const QSqlRecord &row) {
        readCjColumns(RowReader(row), rule);
        readCjConfigs(row, rule);
    });
}

bool ReadCjRule(TRDataCj &rule, const QSqlRecord &row)
{
    // Starting from a fresh record clears members that neither reader sets, while LoadCjRule
    // writes over whatever record it is given.
    rule = TRDataCj();
    readCjColumns(RowReader(row), rule);
    readCjConfigs(row, rule);
    rule.have = true;
    return true;
}

bool LoadKeyRule(TRDataKey &rule, const QString &id)
{
    const LoaderMessages messages{"rule_key", QStringLiteral("中间规则编号无效"),
                                  QStringLiteral("未找到该中间规则"),
                                  QStringLiteral("初始化中间规则出现异常")};
    return loadRule(rule, id, messages,
                    [&rule](const QSqlRecord &row) { readKeyColumns(RowReader(row), rule); });
}

bool LoadPostRule(TRDataPost &rule, const QString &id)
{
    const LoaderMessages messages{"rule_post", QStringLiteral("发布规则编号无效"),
                                  QStringLiteral("未找到该发布规则"),
                                  QStringLiteral("初始化发布规则出现异常")};
    return loadRule(rule, id, messages, [&rule](const QSqlRecord &row) {
        // One reader serves both steps, as readPostJson goes back to the row for ymupdir when
        // configs is not a JSON object.
        const RowReader reader(row);
        readPostColumns(reader, rule);
        readPostJson(reader, rule);
    });
}

bool LoadPlan(TRDataPlan &plan, const QString &id)
{
    // A failing query counts as no row, as the plan tree shows plans that may have gone meanwhile.
    const LoaderMessages messages{"plan", QStringLiteral("方案编号无效"), QStringLiteral("未找到该方案"),
                                  QStringLiteral("未找到该方案")};
    return loadRule(plan, id, messages, [&plan](const QSqlRecord &row) {
        const RowReader reader(row);
        // The columns come first: readPlanConfigs needs the configs text and plandelaymin from
        // them. readPlanLogs takes its text from the row itself and depends on neither.
        readPlanColumns(reader, plan);
        readPlanLogs(reader, plan);
        readPlanConfigs(reader, plan);
    });
}

namespace {

// A checker that meets an unexpected failure reports it instead of calling the record usable.
template <typename Record, typename Check>
int guardedCheck(Record &record, const QString &message, Check check)
{
    try {
        return check();
    } catch (const std::exception &) {
        record.errmsg = message;
        // 99 lies apart from the codes 1 to 4 of the checks themselves, so a failure can be told
        // from a finding.
        return 99;
    }
}

QString ruleMissing(const QString &planName, const QString &kind)
{
    return QStringLiteral("未找到方案 ") + planName + QStringLiteral(" 所选择的") + kind +
           QStringLiteral("！");
}

// For example, 方案, A, 发布规则 and 未设置 give 方案（A）的“发布规则”未设置，请修改！
QString ruleField(const QString &kind, const QString &ruleName, const QString &field, const QString &state)
{
    return kind + QStringLiteral("（") + ruleName + QStringLiteral("）的“") + field + QStringLiteral("”") +
           state + QStringLiteral("，请修改！");
}

} // namespace

int CheckCjRule(TRDataCj &rule, const QString &planName)
{
    // The check stops at the first finding, so errmsg names one problem at a time. When nothing is
    // found, errmsg is left as it was.
    return guardedCheck(rule, QStringLiteral("初始化采集规则出现异常"), [&] {
        const QString kind = QStringLiteral("采集规则");
        // Tested first because the fields of a rule that did not load may be old or half filled.
        // The message, which names the plan, replaces the one the loader left.
        if (!rule.have) {
            rule.errmsg = ruleMissing(planName, kind);
            return 1;
        }
        if (rule.Urllist.isEmpty()) {
            rule.errmsg = ruleField(kind, rule.name, QStringLiteral("列表网址"), QStringLiteral("未填"));
            return 2;
        }
        // Either of the two patterns is enough; only when both are empty is the rule refused.
        if (rule.RLlist.isEmpty() && rule.RLlisttitle.isEmpty()) {
            rule.errmsg = ruleField(kind, rule.name, QStringLiteral("列表分析规则"), QStringLiteral("未填"));
            return 3;
        }
        // For a row in the older form this validates the text that ConvertCjRuleConfig produced
        // during the load.
        if (!JsonText::isValid(rule.pageconfig)) {
            rule.errmsg = kind + QStringLiteral("（") + rule.name +
                          QStringLiteral("）的采集页或数据项配置无效，请修改！");
            return 4;
        }
        return 0;
    });
}

int CheckKeyRule(TRDataKey &rule, const QString &planName)
{
    return guardedCheck(rule, QStringLiteral("初始化中间规则出现异常"), [&] {
        // No field is required of this kind of rule; having loaded is enough.
        if (!rule.have) {
            rule.errmsg = ruleMissing(planName, QStringLiteral("中间规则"));
            return 1;
        }
        return 0;
    });
}

int CheckPostRule(TRDataPost &rule, const QString &planName)
{
    return guardedCheck(rule, QStringLiteral("初始化发布规则出现异常"), [&] {
        const QString kind = QStringLiteral("发布规则");
        if (!rule.have) {
            rule.errmsg = ruleMissing(planName, kind);
            return 1;
        }
        if (rule.URLpost.isEmpty()) {
            rule.errmsg = ruleField(kind, rule.name, QStringLiteral("发布网址"), QStringLiteral("未设置"));
            return 2;
        }
        if (rule.ptitle.isEmpty()) {
            rule.errmsg = ruleField(kind, rule.name, QStringLiteral("标题参数名"), QStringLiteral("未设置"));
            return 3;
        }
        // The reply address matters only with isreply on; a rule that just posts passes without
        // it.
        if (rule.isreply && rule.URLreply.isEmpty()) {
            rule.errmsg = ruleField(kind, rule.name, QStringLiteral("回复网址"), QStringLiteral("未设置"));
            return 4;
        }
        return 0;
    });
}

int CheckPlanRules(TRDataPlan &plan)
{
    return guardedCheck(plan, QStringLiteral("未找到选中的方案（") + plan.name + QStringLiteral("）！"), [&] {
        const QString kind = QStringLiteral("方案");
        if (!plan.have) {
            plan.errmsg = QStringLiteral("未找到选中的方案（") + plan.name + QStringLiteral("）！");
            return 1;
        }
        // The order of the table is the order of the findings: rulecj 5, rulemg 0 and rulepost 0
        // give code 3, and rulepost is not looked at. Only an id of 0 is refused; whether the
        // rules exist shows when they are loaded.
        const struct
        {
            int ruleId;
            const char16_t *field;
            int code;
        } required[] = {
            {plan.rulecj, u"采集规则", 2}, {plan.rulemg, u"中间规则", 3}, {plan.rulepost, u"发布规则", 3}};
        for (const auto &r : required) {
            if (r.ruleId == 0) {
                plan.errmsg =
                    ruleField(kind, plan.name, QString::fromUtf16(r.field), QStringLiteral("未设置"));
                return r.code;
            }
        }
        return 0;
    });
}

// Works from the row and not from a TRDataCj, whose pagesrule and pagesurl are emptied on loading.
// The result is only returned; the row keeps its older columns.
QString ConvertCjRuleConfig(const QSqlRecord &record)
{
    const RowReader row(record);
    PageConfig::LegacyColumns columns;
    columns.pagesname = row.text("pagesname");
    columns.pagesitem = row.text("pagesitem");
    columns.pagesrule = row.text("pagesrule");
    columns.pagesurl = row.text("pagesurl");
    columns.userparaname = row.text("userparaname");
    columns.userpararule = row.text("userpararule");
    columns.userparaflag = row.text("userparaflag");
    columns.spfrompage = row.text("spfrompage");
    // The same trim setting applies as for the patterns in readCjColumns, so converted and
    // directly read rules follow one policy.
    return PageConfig::ConvertLegacy(columns, BaseSettings.istrimrule);
}

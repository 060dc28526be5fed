/*
 * Fills the program-wide settings from the row of table base and from the ini file.
 * LoadBaseSettings reads the columns first, then hands the network limits to runState and parses
 * the word segmentation options out of the configs text just read. InitIniPath derives the lock
 * flag from lockpwd, so it belongs after LoadBaseSettings. Without a database or a row, have
 * becomes false and the fields of the row keep their earlier values.
 */
#include "engine/data/settings.h"
#include "engine/text/json.h"

#include "engine/data/rowreader.h"
#include "engine/data/secretstore.h"
#include "engine/data/tdm.h"
#include "engine/platform/idle.h"
#include "engine/platform/inifile.h"
#include "engine/platform/programfolder.h"
#include "engine/platform/runstate.h"
#include "engine/rules/regex.h"
#include "engine/text/codepage.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <nlohmann/json.hpp>

TRDATABASE BaseSettings;
TRdataconfig DataConfig;

const QString DefaultTransRule =
    QStringLiteral("<span id=result_box class=<%var%>><%content%></span></div></div><div id=gt-res-tools");
const QString DefaultTransRule2 = QStringLiteral("<span title=<%var%>><%content%></span>");
const QString DefaultTransRuleYd = QStringLiteral("errorCode=<%var%>result=<%content%>");

namespace {
// NULL and missing columns arrive here as empty text too, so they also get the fallback; text of
// blanks alone is kept.
QString nonEmptyOr(const QString &value, const QString &fallback)
{
    return value.isEmpty() ? fallback : value;
}

void readBaseRow(const RowReader &row, TRDATABASE &s)
{
    s.lockpwd = row.text("lockpwd");
    s.Trojancode = row.text("Trojancode");
    s.userAgent = row.text("userAgent");
    s.delaytime = row.integer("delaytime", 30);
    // The column counts repeats, trymax counts attempts in all: 0 gives 1 attempt, and NULL takes
    // the default 1 and gives 2.
    s.trymax = row.integer("trymax", 1) + 1;
    s.isproxy = row.integer("isproxy");
    s.proxyURL = row.text("proxyURL");
    s.proxyport = row.integer("proxyport");
    s.proxyuser = row.text("proxyuser");
    // Text without the store's prefix comes through unchanged; a protected value that cannot be
    // opened leaves the password empty.
    s.proxypwd = SecretStore::unprotect(row.text("proxypwd"));
    s.proxyget = row.boolean("proxyget");
    s.recplansel = row.text("recplansel");
    s.autoplan = QStringLiteral(",");
    s.isloginrun = row.boolean("isloginrun");
    s.ismini = row.boolean("ismini");
    s.isauto = row.boolean("isauto");
    s.autoupdate = row.boolean("autoupdate");
    s.reccj = row.integer("reccj");
    s.recmg = row.integer("recmg");
    s.recpost = row.integer("recpost");
    s.recplan = row.integer("recplan");
    s.readtimeout = row.integer("readtimeout", 60);
    s.transrule = nonEmptyOr(row.text("transrule"), DefaultTransRule);
    s.transrule2 = nonEmptyOr(row.text("transrule2"), DefaultTransRule2);
    s.transruleyd = nonEmptyOr(row.text("transruleyd"), DefaultTransRuleYd);
    s.istrimrule = row.boolean("istrimrule");
    s.acceptlan = row.text("acceptlan");
    s.configs = row.text("configs");
}

// A member of the wrong type counts as missing: "useuserdict": 1 is a number, not a boolean, and
// gives the fallback. Every T other than bool is read as a string.
template <typename T> T jsonMember(const Json &object, const char *key, T fallback)
{
    const auto it = object.find(key);
    if (it == object.end())
        return fallback;
    // The choice is made at compile time, because a std::string returned as bool would not
    // compile.
    if constexpr (std::is_same_v<T, bool>)
        return it->is_boolean() ? it->template get<bool>() : fallback;
    else
        return it->is_string() ? it->template get<std::string>() : fallback;
}

QString timedPlanIds()
{
    // Each id stands between commas: plans 3 and 12 give ",3,12,", so a search for ",3," cannot
    // hit 13. No plans, no database or a failed query give "," alone.
    QString ids = QStringLiteral(",");
    if (!DM)
        return ids;
    QSqlQuery query(DM->FConnbase());
    query.prepare(QStringLiteral("select id from plan where istime=:istime"));
    query.bindValue(QStringLiteral(":istime"), true);
    if (!query.exec())
        return ids;
    while (query.next()) {
        ids += query.value(0).toString() + u',';
        runIdle();
    }
    return ids;
}
} // namespace

void ReadWordSegSettings(TRDATABASE &s)
{
    Json configs;
    // Text that does not parse as an object is replaced by an empty one, so the options below get
    // their defaults; a wordseg member that is no object is treated alike.
    if (!JsonText::parseObject(s.configs, &configs))
        configs = Json::object();
    Json wordseg = configs.value("wordseg", Json::object());
    if (!wordseg.is_object())
        wordseg = Json::object();
    s.wsuseuser = jsonMember(wordseg, "useuserdict", true);
    s.wsuselatin = jsonMember(wordseg, "uselatin", false);
    s.wsusenumer = jsonMember(wordseg, "usenumer", false);
    const QString topattr = QString::fromStdString(jsonMember(wordseg, "topattr", std::string("x,w")));
    // Spaces become separators and the added comma closes the last entry: "x,w" and "x w" both
    // give "x,w,", and an empty text gives ",".
    s.wstopattr = QString(topattr + u',').trimmed().replace(u' ', u',');
}

void LoadBaseSettings()
{
    TRDATABASE &s = BaseSettings;
    if (DM) {
        QSqlQuery query(DM->FConnbase());
        if (query.exec(QStringLiteral("select * from base limit 1")) && query.next()) {
            s.have = true;
            s.errmsg.clear();
            s.apppath = CodePage::encode(ProgramFolder(), CodePage::Ansi, false);
            // RowReader keeps only a reference, so the record has to outlive it.
            const QSqlRecord record = query.record();
            readBaseRow(RowReader(record), s);
            // Network code reads these from the run state, so a reload has to copy them again.
            runState().NetAttempts = s.trymax;
            runState().ReadTimeoutSeconds = s.readtimeout;
            ReadWordSegSettings(s);
            s.wsuserdict = ProgramFolder() + QStringLiteral("Data/user.txt");
            s.wsbaddict = ProgramFolder() + QStringLiteral("Data/bad.txt");
        } else {
            s.have = false;
        }
    } else {
        s.have = false;
    }
    // Runs on every path, so the list of timed plans is rebuilt even when the base row could not
    // be read.
    s.allautoplan = timedPlanIds();
}

void InitIniPath()
{
    // A lock password made of blanks alone counts as none.
    DataConfig.islock = !BaseSettings.lockpwd.trimmed().isEmpty();
    DataConfig.inipathname = ProgramFolder() + QStringLiteral("Orvinta.ini");
    DataConfig.postsucceed = 0;
    LoadRegexLimits(DataConfig.inipathname);
}

void LoadRegexLimits(const QString &iniPath)
{
    const IniFile ini(iniPath);
    const RegexLimits defaults;
    const auto limit = [&ini](const QString &key, quint32 defaultValue) {
        // 0 stands for a missing key, and negative numbers are treated alike: both give the
        // built-in limit. A value of 5000 is taken as it is.
        const int value = ini.readInteger(OvIni::Regex, key, 0);
        return value > 0 ? quint32(value) : defaultValue;
    };
    setRegexLimits({limit(OvIni::RegexMatchLimit, defaults.matchLimit),
                    limit(OvIni::RegexDepthLimit, defaults.depthLimit),
                    limit(OvIni::RegexHeapLimitKiB, defaults.heapLimitKiB)});
}

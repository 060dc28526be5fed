/*
 * Holds the work console's rules as free functions over shared state: runState(), DataConfig,
 * BaseSettings, DM and the installed services(). A configuration window opens through
 * runConfigGuard(), which calls AskLockPassword() and then the caller's open(). The plan selection
 * is turned into text by planSelectionText() and back into ids by planSelectionIds(), while
 * saveRememberedSelections() stores whatever BaseSettings holds at that moment. The text made by
 * resultPageHtml() can go straight to writeResultPage(), whose path is valid until the next page
 * is written.
 */
#include "console/workconsole.h"

#include "console/configwindows.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/net/nethttp.h"
#include "engine/platform/inifile.h"
#include "engine/platform/programfolder.h"
#include "engine/platform/prompts.h"
#include "engine/platform/runstate.h"
#include "engine/platform/services.h"
#include "engine/text/text.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUrl>

const QString WordSegLibraryFile = QStringLiteral("dll/wsnlpir.so");
const QString WorkingMessage = QStringLiteral("正在工作，请停止后使用本项操作！");

QString planSelectionText(const QStringList &checkedIds)
{
    QString text;
    for (const QString &id : checkedIds)
        text += u',' + id;
    return text;
}

QStringList planSelectionIds(const QString &recplansel)
{
    // ",3,7" splits into an empty part, "3" and "7"; the empty one is dropped, and empty text
    // gives an empty list.
    return recplansel.split(u',', Qt::SkipEmptyParts);
}

bool autoStartWanted(bool isauto, const QStringList &arguments)
{
    if (isauto)
        return true;
    // Only the start is compared, in any letter case: "/AUTOrun" counts, "/aut" and "auto" do not.
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const QString &arg) { return arg.left(5).toLower() == QStringLiteral("/auto"); });
}

void syncProductSection(IniFile &ini, QSqlDatabase baseDb, const QString &programFileName)
{
    ini.writeString(OvIni::Product, OvIni::ProductType, OvIni::ProgramWord);
    ini.writeString(OvIni::Product, OvIni::ProductSoftName, programFileName);
    const int iniVersion = ini.readInteger(OvIni::Product, OvIni::ProductVer, 0);
    // Only the lower side is written: 7 in the INI file against 5 here puts 7 into base, while
    // equal versions take the else branch.
    if (runState().ProductVersion < iniVersion) {
        QSqlQuery update(baseDb);
        update.prepare(QStringLiteral("update base set productver=:ver"));
        update.bindValue(QStringLiteral(":ver"), iniVersion);
        update.exec();
    } else {
        ini.writeInteger(OvIni::Product, OvIni::ProductVer, runState().ProductVersion);
    }
}

WindowPlacement readPlacement(const IniFile &ini)
{
    WindowPlacement p;
    p.top = ini.readInteger(OvIni::Show, OvIni::ShowTop, -1);
    p.left = ini.readInteger(OvIni::Show, OvIni::ShowLeft, -1);
    p.width = ini.readInteger(OvIni::Show, OvIni::ShowWidth, 0);
    p.height = ini.readInteger(OvIni::Show, OvIni::ShowHeight, 0);
    return p;
}

bool writePlacement(IniFile &ini, const WindowPlacement &p)
{
    // Stops at the first failed write, so the order decides which values are still stored.
    return ini.writeInteger(OvIni::Show, OvIni::ShowTop, p.top) &&
           ini.writeInteger(OvIni::Show, OvIni::ShowLeft, p.left) &&
           ini.writeInteger(OvIni::Show, OvIni::ShowWidth, p.width) &&
           ini.writeInteger(OvIni::Show, OvIni::ShowHeight, p.height);
}

void saveRememberedSelections(QSqlDatabase baseDb)
{
    QSqlQuery update(baseDb);
    update.prepare(
        QStringLiteral("update base set reccj=:reccj,recmg=:recmg,recpost=:recpost,recplan=:recplan,"
                       "recplansel=:recplansel"));
    update.bindValue(QStringLiteral(":reccj"), BaseSettings.reccj);
    update.bindValue(QStringLiteral(":recmg"), BaseSettings.recmg);
    update.bindValue(QStringLiteral(":recpost"), BaseSettings.recpost);
    update.bindValue(QStringLiteral(":recplan"), BaseSettings.recplan);
    update.bindValue(QStringLiteral(":recplansel"), BaseSettings.recplansel);
    update.exec();
}

QString pendingRowsSql()
{
    // A row drops out at the next reload once its actionflag is no longer 0; ordering by id keeps
    // the others in sequence.
    return QStringLiteral("select * from list where planid=:planid and actionflag=0 order by id");
}

bool reloadPendingRows(const QString &planId)
{
    if (!DM)
        return false;
    DM->FQwork.close();
    // toLongLong() turns text that is not a number into 0, so an empty planId queries plan 0 and
    // is not reported as a failure.
    DM->FQwork.setSql(pendingRowsSql(), {{QStringLiteral(":planid"), planId.toLongLong()}});
    return DM->FQwork.open();
}

bool AskLockPassword()
{
    if (!DataConfig.islock)
        return true;
    const std::optional<QString> typed = askForLockPassword();
    // No value keeps the lock on and, unlike a wrong password, shows no warning.
    if (!typed)
        return false;
    if (!lockPasswordMatches(*typed, BaseSettings.lockpwd)) {
        prompts().warning(QStringLiteral("您输入的密码错误"));
        return false;
    }
    DataConfig.islock = false;
    return true;
}

GuardOutcome runConfigGuard(const std::function<void()> &open, GuardSteps steps)
{
    if (runState().ConfigWindowOpen)
        return GuardOutcome::AlreadyOpen;
    // Set before the prompts below, which may let other events run: a menu chosen meanwhile gets
    // AlreadyOpen and no second prompt.
    runState().ConfigWindowOpen = true;
    // Created after the AlreadyOpen return, so a refused nested call leaves the outer call's flag
    // alone. From here on the destructor clears it on each return and when open() throws.
    struct ClearOnExit
    {
        ~ClearOnExit() { runState().ConfigWindowOpen = false; }
    } clear;
    if (steps.refuseWhileWorking && runState().Working) {
        prompts().information(WorkingMessage);
        return GuardOutcome::Working;
    }
    if (steps.askLockPassword && !AskLockPassword())
        return GuardOutcome::Locked;
    open();
    return GuardOutcome::Opened;
}

QString resultPageHtml(const QString &resultText)
{
    QString html = resultText;
    // Words are changed only where ">>" stands directly before them; the arrows are then escaped
    // for HTML and the heading gets a line of its own.
    for (const QString &words : {QStringLiteral("文章标题："), QStringLiteral("检查返回信息："),
                                 QStringLiteral("发布返回信息："), QStringLiteral("回复返回信息：")})
        html.replace(QStringLiteral(">>") + words, QStringLiteral("<br><br><font color=\"green\" >&gt;&gt;") +
                                                       words + QStringLiteral("</font><br>"));
    return html;
}

QString writeResultPage(const QString &html)
{
    // QTemporaryFile makes the file readable by its owner only and picks a name nobody can foresee. The
    // browser reads it after we return, so it stays until the next page replaces it.
    static QString previous;
    if (!previous.isEmpty())
        QFile::remove(previous);
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("resultcode-XXXXXX.html")));
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    file.write(html.toUtf8());
    // The name is taken after open(), since only then have the X's of the template been replaced
    // by the real ones.
    previous = file.fileName();
    return previous;
}

void openExternalUrl(const QUrl &url)
{
    if (const auto &open = services().openUrl)
        open(url);
}

bool isWebLink(const QString &link)
{
    const QUrl url(link.trimmed());
    const QString scheme = url.scheme().toLower();
    // The host test turns away a bare "http:", the scheme test links such as file or javascript.
    // Trimming serves this check only; the caller's string keeps its blanks.
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

std::optional<QString> fetchWelcomePageOverHttp(const QString &address)
{
    PageReply page;
    if (!HttpGetPage({.url = address, .allowCaching = false}, page))
        return std::nullopt;
    return page.text;
}

QString welcomePageHtml(const QString &remoteUrl)
{
    if (const auto &fetch = services().fetchWelcomePage; fetch && !remoteUrl.isEmpty()) {
        const std::optional<QString> remote = fetch(remoteUrl);
        // A result above 0 counts as found; otherwise the remote text is dropped and the local
        // file is tried.
        if (remote && FindText(QStringLiteral("Welcome to Orvinta"), *remote, false) > 0)
            return *remote;
    }
    QFile local(ProgramFolder() + QStringLiteral("welcome.html"));
    if (!local.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(local.readAll());
}

// Both addresses are settings of [product] in Orvinta.ini, so a site of one's own (or none) can be used.
// Neither has a built-in default: without one the program contacts no outside host.
QString productSiteAddress()
{
    // Trimming makes a site of blanks only the same as none; updateurl below is returned as read.
    return IniFile(DataConfig.inipathname)
        .readString(OvIni::Product, QStringLiteral("site"), QString())
        .trimmed();
}

QString updateBaseAddress()
{
    return IniFile(DataConfig.inipathname).readString(OvIni::Product, QStringLiteral("updateurl"));
}

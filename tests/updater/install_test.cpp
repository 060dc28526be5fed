// The check and the installation as the update window runs them, through a recording view, in a test
// program folder with a signed list on a loopback HTTPS server.
#include "engine/platform/inifile.h"
#include "support/rarwriter.h"
#include "support/recording.h"
#include "support/updaterfixtures.h"
#include "updater/mainprogram.h"
#include "updater/processes.h"
#include "updater/session.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace ovrs;

namespace {

const quint32 Black = UpdateColour::Black;
const quint32 Blue = UpdateColour::Blue;
const quint32 Red = UpdateColour::Red;

// Each test gets a fresh fixture and goes the same way: bed.publish() puts a list and its files on
// the test server, session() builds an UpdateSession on the shared context and view,
// CheckForUpdates() reads the list, and ExecuteUpdate() or a button click installs it. The results
// are then read from three places: what the view recorded, what the server was asked for, and what
// lies in the program folder. Publishing has to come before the check, and changes to context
// before the run that should see them.
class InstallTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a bed
    // that did not come up.
    void SetUp() override { ASSERT_TRUE(bed.ok()); }

    // A file of the list served at /files/<name>.
    ListedFile file(const QString &name, const QByteArray &bytes, ListedFile extra = {})
    {
        // Only the address is flattened, the listed name keeps its folders: "sub/b.txt" is served
        // at /files/sub_b.txt and still installs below sub/. url, name and bytes are overwritten
        // here; the other fields of extra (size, sha256, path, compress, type, umod) pass through
        // as the test gave them.
        extra.url = bed.url(QStringLiteral("/files/") + QString(name).replace(u'/', u'_'));
        extra.name = name;
        extra.bytes = bytes;
        return extra;
    }

    // Replaces the session of the fixture, so a reference from an earlier call is dead once this
    // returns. The context and the view are the same objects for each session of a test, which is
    // how a second check meets the state the first one left. The mode is written into the context
    // before the session is built from it.
    UpdateSession &session(int mode = ModeInteractive, SessionTimings timings = {})
    {
        context.UpdaterMode = mode;
        m_session = std::make_unique<UpdateSession>(context, view, timings);
        m_session->closeWindow = [this] { ++windowCloses; };
        return *m_session;
    }

    QString programFile(const QString &relative) const { return bed.folder().file(relative); }
    QByteArray installed(const QString &relative) const { return readTestFile(programFile(relative)); }

    // Every file below the program folder whose name holds "._up", "._tmp" or a staging folder's name.
    QStringList leftovers() const
    {
        // Gives full paths, so a failing test can print what was left. An empty list is the sign
        // of a run that tidied up after itself.
        QStringList found;
        // QDir::Hidden is needed because staging folders start with a dot and the iterator would
        // otherwise pass over them. Links to folders are listed but not entered, since
        // FollowSymlinks is not set.
        QDirIterator it(bed.folder().path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The whole path is searched, not just the last part, so a file deep inside a staging
            // folder is reported as well as the folder itself.
            if (path.contains(QStringLiteral("._up")) || path.contains(QStringLiteral("._tmp")) ||
                path.contains(QStringLiteral(".ovrs-staging")))
                found.append(path);
        }
        return found;
    }

    QStringList fileRequests() const
    {
        // Keeps the order of the requests and their repeats: tests compare the order to see how
        // the list is walked and count one name to see how often it was tried.
        QStringList files;
        for (const QString &request : bed.server().requests()) {
            // "/files/" has 7 characters, so "/files/c.txt" becomes "c.txt". Requests for the list
            // and its signature do not start with it and drop out.
            if (request.startsWith(QStringLiteral("/files/")))
                files.append(request.mid(7));
        }
        return files;
    }

    UpdaterTestBed bed;
    RecordingUpdateView view;
    RecordingPrompts prompts;
    // The mode here is only a start value, session() sets it again. The session also writes into
    // this object, and the standalone test reads ProductType and MainProcessId back from it.
    UpdaterContext context{.UpdaterMode = ModeInteractive, .ProductType = QStringLiteral("ov3base")};
    // Counts the calls of the session's closeWindow callback, as there is no real window to close.
    int windowCloses = 0;

private:
    // Declared last and so destroyed first, while the view and the context it was built on still
    // exist.
    std::unique_ptr<UpdateSession> m_session;
};

// stat() follows links, so for a link this is the mode of the file it leads to. Tests that care
// about links ask isSymLink() as well.
mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    ::stat(QFile::encodeName(path).constData(), &info);
    // Drops the file type and keeps the permission, setuid, setgid and sticky bits: a regular file
    // with st_mode 0100600 gives 0600.
    return info.st_mode & 07777;
}

} // namespace

// The full path of a plain update: the check alone only fills the log, the list and the button,
// and the click on the button downloads, installs and records the version.
TEST_F(InstallTest, ThreePlainFilesInstallLastFirstAndTheVersionComesAfterTheThird)
{
    writeTestFile(programFile(QStringLiteral("c.txt")), "old c");
    // 0600 is a mode a newly created file would not normally get, so finding it after the update
    // shows that it was carried over from the replaced file.
    ASSERT_EQ(::chmod(QFile::encodeName(programFile(QStringLiteral("c.txt"))).constData(), 0600), 0);
    // The path "data\\" is joined with the name "sub/b.txt" to data/sub/b.txt, the backslash
    // counting as a folder separator. The older a.txt has an address of its own, so fetching it
    // would show up among the requests as a-older.txt.
    bed.publish(
        {{.ver = "3040",
          .title = "版本 3.4.0",
          .date = "2026-01-02",
          .log = "修正：列表\n新增：更新",
          .files = {file("a.txt", "A"), file("sub/b.txt", "BB", {.path = "data\\"}), file("c.txt", "CCC")}},
         {.ver = "3039",
          .title = "3.3.9",
          .files = {{.url = bed.url("/files/a-older.txt"), .name = "a.txt", .bytes = "older A"}}}});

    UpdateSession &updater = session();
    updater.CheckForUpdates();
    EXPECT_TRUE(view.logContains(QStringLiteral("版本 3.4.0"), Blue));
    EXPECT_TRUE(view.logContains(QStringLiteral("日期：2026-01-02"), Black));
    EXPECT_TRUE(view.logContains(QStringLiteral("修正：列表\n新增：更新"), Black));
    EXPECT_TRUE(view.logContains(QStringLiteral("3.3.9"), Blue));
    ASSERT_EQ(updater.downloadList().size(), 3); // the second a.txt is a duplicate: the first listed wins
    EXPECT_EQ(view.counter.text, QStringLiteral("0/3"));
    EXPECT_TRUE(view.panelVisible);
    EXPECT_EQ(view.button.caption, QStringLiteral("立即更新"));
    EXPECT_TRUE(view.button.enabled && view.button.visible);
    EXPECT_EQ(updater.buttonTag(), TagStartUpdate);

    updater.updateButtonClicked();
    // Only the last three values are compared, because the view has recorded counters since the
    // check, such as the "0/3" above.
    EXPECT_EQ(view.counters.mid(view.counters.size() - 3), (QStringList{"1/3", "2/3", "3/3"}));
    // The list runs a, sub/b, c and is fetched from its end. The names are those of the addresses,
    // hence sub_b.txt, and a-older.txt is missing because the duplicate was dropped before the
    // download.
    EXPECT_EQ(fileRequests(), (QStringList{"c.txt", "sub_b.txt", "a.txt"}));
    EXPECT_EQ(installed(QStringLiteral("a.txt")), QByteArray("A"));
    EXPECT_EQ(installed(QStringLiteral("data/sub/b.txt")), QByteArray("BB"));
    EXPECT_EQ(installed(QStringLiteral("c.txt")), QByteArray("CCC"));
    EXPECT_EQ(modeOf(programFile(QStringLiteral("c.txt"))), mode_t(0600)); // the replaced file's mode
    // Two versions were listed, 3040 and 3039; the newer one is recorded.
    EXPECT_EQ(bed.iniValue(OvIni::ProductVer), QStringLiteral("3040"));
    EXPECT_EQ(view.message.text, QStringLiteral("更新完成"));
    EXPECT_EQ(view.message.colour, Blue);
    EXPECT_EQ(view.cancelCaption, QStringLiteral("关闭"));
    EXPECT_EQ(view.button.caption, QStringLiteral("启动主程序"));
    EXPECT_EQ(updater.buttonTag(), TagStartMainProgram);
    EXPECT_TRUE(leftovers().isEmpty()) << qPrintable(leftovers().join(u'\n'));
}

// All files of an update are downloaded and checked before one of them is put in place. The cases
// make one file fail and then look for traces of the others: old contents, old version and no
// transfer files.
TEST_F(InstallTest, AFileThatNeverChecksOutInstallsNothing)
{
    struct Case
    {
        const char *name;
        ListedFile bad;
        // How often b.txt is expected to be requested from the test server before the update gives
        // up.
        int requests;
    };
    // The first case serves 6 bytes where the list says 5. A wrong size and a wrong hash are both
    // tried three times, while the address without HTTPS leads to no request at the server.
    const Case cases[] = {
        {"a wrong size three times", file("b.txt", "123456", {.size = "5"}), 3},
        {"a wrong SHA-256", file("b.txt", "123456", {.sha256 = QString(64, u'0')}), 3},
        {"an http:// address", {.url = "http://127.0.0.1:1/b.txt", .name = "b.txt", .bytes = "x"}, 0},
    };
    // A folder that cannot be made (a file stands where it would be).
    writeTestFile(programFile(QStringLiteral("data")), "a file, not a folder");
    // The listed path needs a folder called data, but that name is taken by the file written
    // above, so creating the folder has to fail.
    bed.publish({{.ver = "3040", .files = {file("x.txt", "x", {.path = "data"})}}});
    UpdateSession &blocked = session();
    blocked.CheckForUpdates();
    EXPECT_FALSE(blocked.ExecuteUpdate());
    EXPECT_EQ(view.message.text, QStringLiteral("创建本地文件夹失败"));
    // A folder of the program folder that is a link to somewhere else leads nowhere.
    QTemporaryDir outside;
    // Plain folder creation would walk through this link and make "sub" in the outside folder. The
    // check that the outside folder stays empty shows that this did not happen.
    ASSERT_TRUE(QFile::link(outside.path(), programFile(QStringLiteral("linked"))));
    bed.publish({{.ver = "3040", .files = {file("x.txt", "x", {.path = "linked/sub"})}}});
    UpdateSession &linked = session();
    linked.CheckForUpdates();
    EXPECT_FALSE(linked.ExecuteUpdate());
    EXPECT_EQ(view.message.text, QStringLiteral("创建本地文件夹失败"));
    EXPECT_TRUE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    for (const Case &c : cases) {
        // Both files are written anew for each case, so the "old" contents compared at the end
        // belong to this case and not to an earlier one.
        writeTestFile(programFile(QStringLiteral("a.txt")), "old a");
        writeTestFile(programFile(QStringLiteral("b.txt")), "old b");
        // The requests add up on the server, and the count below is meant for one case alone.
        bed.server().clearRequests();
        // The good file is fetched first (the list goes from its last file to its first), the bad one after.
        bed.publish({{.ver = "3040", .files = {c.bad, file("a.txt", "new a")}}});
        UpdateSession &updater = session();
        updater.CheckForUpdates();
        // With fewer than two entries the later checks would say nothing about the good file, so
        // the test stops here.
        ASSERT_EQ(updater.downloadList().size(), 2) << c.name;
        EXPECT_FALSE(updater.ExecuteUpdate()) << c.name;
        EXPECT_EQ(view.message.text, QStringLiteral("更新文件b.txt失败")) << c.name;
        EXPECT_EQ(view.message.colour, Red) << c.name;
        EXPECT_EQ(view.button.caption, QStringLiteral("重试")) << c.name;
        EXPECT_EQ(updater.buttonTag(), TagRetry) << c.name;
        EXPECT_EQ(fileRequests().count(QStringLiteral("b.txt")), c.requests) << c.name;
        // a.txt was downloaded in full before b.txt failed, and still the old one must be in
        // place.
        EXPECT_EQ(installed(QStringLiteral("a.txt")), QByteArray("old a")) << c.name;
        EXPECT_EQ(installed(QStringLiteral("b.txt")), QByteArray("old b")) << c.name;
        // 3038 is the version the bed starts with. A failed update leaves it, so the same list is
        // offered again in the next case.
        EXPECT_EQ(bed.iniValue(OvIni::ProductVer), QStringLiteral("3038")) << c.name;
        EXPECT_TRUE(leftovers().isEmpty()) << c.name << ": " << qPrintable(leftovers().join(u'\n'));
    }
}

// compress "2" unpacks the whole archive below the listed path, compress "1" takes just the entry
// that has the listed name. The second half feeds archives that must fail without leaving a part
// of their contents behind.
TEST_F(InstallTest, ArchivesUnpackInsideTheProgramFolderOnly)
{
    const QByteArray tools =
        MakeStoredRar({{.name = "tools/a.so", .data = "so"}, {.name = "tools/b.dat", .data = "dat"}});
    // The wanted entry is the second one, so taking simply the first entry of the archive would be
    // noticed.
    const QByteArray single =
        MakeStoredRar({{.name = "other.txt", .data = "other"}, {.name = "OV.dll", .data = "dll"}});
    // tools.rar with path "lib" turns its entry tools/a.so into lib/tools/a.so. The second file is
    // called OV.dll in the list although its bytes are an archive; the name picks the entry.
    bed.publish({{.ver = "3040",
                  .files = {file("tools.rar", tools, {.path = "lib", .compress = "2"}),
                            file("OV.dll", single, {.path = "dll", .compress = "1"})}}});
    UpdateSession &updater = session();
    updater.CheckForUpdates();
    ASSERT_TRUE(updater.ExecuteUpdate()) << qPrintable(view.message.text);
    EXPECT_EQ(installed(QStringLiteral("lib/tools/a.so")), QByteArray("so"));
    EXPECT_EQ(installed(QStringLiteral("lib/tools/b.dat")), QByteArray("dat"));
    EXPECT_EQ(installed(QStringLiteral("dll/OV.dll")), QByteArray("dll"));
    EXPECT_FALSE(QFile::exists(programFile(QStringLiteral("dll/other.txt")))); // only the listed entry
    EXPECT_TRUE(leftovers().isEmpty()) << qPrintable(leftovers().join(u'\n'));

    struct Case
    {
        const char *name;
        ListedFile archive;
        // The two kinds of archive have different texts: the one for a whole archive also names
        // the subfolders, the one for a single entry names only the files.
        QString message;
    };
    // The archive of "../x" and the one with "d/f" followed by "d" each hold an entry that could
    // be unpacked by itself. They show that one bad entry discards the good ones too.
    const Case failing[] = {
        {"an entry ../x",
         file("evil.rar",
              MakeStoredRar({{.name = "../ovrs-escaped.txt", .data = "x"}, {.name = "ok", .data = "ok"}}),
              {.compress = "2"}),
         "解压文件evil.rar失败，请确认OV文件夹中所有文件和子文件夹都已关闭"},
        {"a missing entry", file("missing.exe", single, {.compress = "1"}),
         "解压文件missing.exe失败，请确认OV文件夹中所有文件都已关闭"},
        {"a truncated archive", file("cut.rar", tools.left(tools.size() - 20), {.compress = "2"}),
         "解压文件cut.rar失败，请确认OV文件夹中所有文件和子文件夹都已关闭"},
        {"a file where an earlier entry made a folder",
         file("d.rar", MakeStoredRar({{.name = "d/f", .data = "f"}, {.name = "d", .data = "dd"}}),
              {.compress = "2"}),
         "解压文件d.rar失败，请确认OV文件夹中所有文件和子文件夹都已关闭"},
    };
    for (const Case &c : failing) {
        // Version 3041 serves all cases, because a failed run does not record it and 3040 stays
        // installed. later.txt stands last, so it is downloaded first and is already there when
        // the archive fails.
        bed.publish({{.ver = "3041", .files = {c.archive, file("later.txt", "later")}}});
        UpdateSession &again = session();
        again.CheckForUpdates();
        EXPECT_FALSE(again.ExecuteUpdate()) << c.name;
        EXPECT_EQ(view.message.text, c.message) << c.name;
        EXPECT_FALSE(QFile::exists(programFile(QStringLiteral("later.txt")))) << c.name;
        // "ok" and "d" come from valid entries of the failing archives. If entries were unpacked
        // straight into the program folder, they would be found here.
        EXPECT_FALSE(QFile::exists(programFile(QStringLiteral("ok")))) << c.name;
        EXPECT_FALSE(QFile::exists(programFile(QStringLiteral("d")))) << c.name;
        EXPECT_FALSE(QFile::exists(
            QFileInfo(bed.folder().path() + QStringLiteral("../ovrs-escaped.txt")).absoluteFilePath()))
            << c.name;
        EXPECT_TRUE(leftovers().isEmpty()) << c.name << ": " << qPrintable(leftovers().join(u'\n'));
    }
    // The version of the successful update at the start of the test; none of the failing ones
    // moved it.
    EXPECT_EQ(bed.iniValue(OvIni::ProductVer), QStringLiteral("3040"));
}

// Names are compared with their case, as on a file system that tells tool.bin from TOOL.BIN.
TEST_F(InstallTest, AnArchiveEntryIsTakenByItsExactName)
{
    // The exact name stands in the middle, so neither the first nor the last match regardless of
    // case would give "exact".
    const QByteArray tools = MakeStoredRar({{.name = "TOOL.BIN", .data = "upper"},
                                            {.name = "tool.bin", .data = "exact"},
                                            {.name = "Tool.Bin", .data = "mixed"}});
    bed.publish({{.ver = "3040", .files = {file("tool.bin", tools, {.path = "bin", .compress = "1"})}}});
    UpdateSession &updater = session();
    updater.CheckForUpdates();
    ASSERT_TRUE(updater.ExecuteUpdate()) << qPrintable(view.message.text);
    // One file only: the two entries with other spellings are not written beside it.
    EXPECT_EQ(QDir(programFile(QStringLiteral("bin"))).entryList(QDir::Files), QStringList{"tool.bin"});
    EXPECT_EQ(installed(QStringLiteral("bin/tool.bin")), QByteArray("exact"));

    // No entry of exactly that name and three that differ in case alone: the archive lacks its entry.
    bed.publish({{.ver = "3041", .files = {file("tOOL.bin", tools, {.path = "other", .compress = "1"})}}});
    UpdateSession &again = session();
    again.CheckForUpdates();
    EXPECT_FALSE(again.ExecuteUpdate());
    EXPECT_EQ(view.message.text, QStringLiteral("解压文件tOOL.bin失败，请确认OV文件夹中所有文件都已关闭"));
    // Holds whether or not the folder was made, since entryList() of a missing folder is empty
    // too.
    EXPECT_TRUE(QDir(programFile(QStringLiteral("other"))).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(leftovers().isEmpty()) << qPrintable(leftovers().join(u'\n'));
}

// Someone else's link may lie at a name the update writes to. Each pass plants one at another of
// the three names and expects the link to be replaced by a real file, with the file it led to
// unchanged in contents and mode and not run.
TEST_F(InstallTest, ALinkAtATransferNameOrAtTheTargetIsReplacedNeverFollowed)
{
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim.sh"));
    // Run by mistake, this script would leave victim.sh.ran beside itself, which is looked for at
    // the end of the pass.
    const QByteArray victimScript = "#!/bin/sh\necho victim > \"$0.ran\"\n";
    // Writes to a relative path, so ran.txt in the program folder shows both that the script ran
    // and which working folder it had.
    const QByteArray script = "#!/bin/sh\necho ran > ran.txt\n";
    int version = 3040;
    for (const QString planted : {QStringLiteral("readme.txt._up._tmp"), QStringLiteral("readme.txt._up"),
                                  QStringLiteral("readme.txt")}) {
        ASSERT_TRUE(writeTestFile(victim, victimScript));
        // The update makes a run file 0755. Starting the victim at 0644 makes a chmod that went
        // through the link visible.
        ASSERT_EQ(::chmod(QFile::encodeName(victim).constData(), 0644), 0);
        // QFile::link() does not replace an existing file, and in the third pass readme.txt is
        // still there from the second. ran.txt is removed so that finding it again proves the
        // script ran in this pass.
        QFile::remove(programFile(planted));
        QFile::remove(programFile(QStringLiteral("ran.txt")));
        ASSERT_TRUE(QFile::link(victim, programFile(planted)));
        // The version rises with each pass, 3040, 3041, 3042, since the one before is installed by
        // then and would no longer count as an update. After the loop version is 3043.
        bed.publish(
            {{.ver = QString::number(version++), .files = {file("readme.txt", script, {.type = "run"})}}});
        UpdateSession &updater = session();
        updater.CheckForUpdates();
        ASSERT_TRUE(updater.ExecuteUpdate()) << qPrintable(planted) << ": " << qPrintable(view.message.text);
        // Needed besides the next two checks, because reading the contents or the mode would
        // follow a link and could look right.
        EXPECT_FALSE(QFileInfo(programFile(QStringLiteral("readme.txt"))).isSymLink()) << qPrintable(planted);
        EXPECT_EQ(installed(QStringLiteral("readme.txt")), script) << qPrintable(planted);
        EXPECT_EQ(modeOf(programFile(QStringLiteral("readme.txt"))), mode_t(0755)) << qPrintable(planted);
        EXPECT_EQ(installed(QStringLiteral("ran.txt")), QByteArray("ran\n")) << qPrintable(planted);
        EXPECT_EQ(readTestFile(victim), victimScript) << qPrintable(planted);
        EXPECT_EQ(modeOf(victim), mode_t(0644)) << qPrintable(planted);
        EXPECT_FALSE(QFile::exists(victim + QStringLiteral(".ran"))) << qPrintable(planted);
        EXPECT_TRUE(leftovers().isEmpty()) << qPrintable(leftovers().join(u'\n'));
    }

    // The checked download swapped for a link (to a copy of its bytes elsewhere) while the next file
    // comes: only the file the download wrote is installed, so nothing is.
    const QString copy = outside.filePath(QStringLiteral("copy.sh"));
    // The same bytes as the real download, so a comparison of contents could not tell the two
    // apart. What differs is the file itself.
    ASSERT_TRUE(writeTestFile(copy, script));
    ASSERT_EQ(::chmod(QFile::encodeName(copy).constData(), 0644), 0);
    QFile::remove(programFile(QStringLiteral("readme.txt")));
    // readme.txt is last in the list and comes first. later.txt is then held back by the server,
    // which keeps the update waiting at the moment when readme.txt is finished but not yet
    // installed.
    bed.publish({{.ver = QString::number(version),
                  .files = {file("later.txt", "later"), file("readme.txt", script, {.type = "run"})}}});
    bed.server().hold(QStringLiteral("/files/later.txt"));
    bool swapped = false;
    // Takes the place of the idle service until the end of the scope and is called while the
    // update waits, which lets the test act in the middle of ExecuteUpdate().
    Installed idle(services().idle, [&] {
        // A request for later.txt means that the download of readme.txt is complete and lies at
        // its ._up name. Before that there is nothing to swap, and after the swap nothing more to
        // do.
        if (swapped || !bed.server().requests().contains(QStringLiteral("/files/later.txt")))
            return;
        const QString upFile = programFile(QStringLiteral("readme.txt._up"));
        // The swap is done before the server lets later.txt go, so the installation cannot begin
        // in between.
        swapped = QFile::remove(upFile) && QFile::link(copy, upFile);
        bed.server().release(QStringLiteral("/files/later.txt"));
    });
    UpdateSession &updater = session();
    updater.CheckForUpdates();
    EXPECT_FALSE(updater.ExecuteUpdate());
    EXPECT_TRUE(swapped);
    EXPECT_EQ(view.message.text,
              QStringLiteral("更新文件readme.txt失败，请确认OV文件夹中所有文件和子文件夹都已关闭"));
    EXPECT_FALSE(QFileInfo::exists(programFile(QStringLiteral("readme.txt"))));
    // exists() follows links and is also false for a link that leads nowhere, so the link itself
    // is asked for separately.
    EXPECT_FALSE(QFileInfo(programFile(QStringLiteral("readme.txt"))).isSymLink());
    EXPECT_EQ(modeOf(copy), mode_t(0644));
    // version is 3043 here and was not installed, which leaves 3042 from the last pass of the
    // loop.
    EXPECT_EQ(bed.iniValue(OvIni::ProductVer), QString::number(version - 1));
}

// Tried for a listed file and for the list itself. The plain server records what reaches it, and
// its empty request list at the end covers both.
TEST_F(InstallTest, ARedirectAwayFromHttpsReachesNoPlainServer)
{
    UpdateTestServer plain;
    bed.publish({{.ver = "3040", .files = {file("a.txt", "A")}}});
    bed.server().redirect(QStringLiteral("/files/a.txt"), plain.url(QStringLiteral("/files/a.txt")));
    UpdateSession &updater = session();
    updater.CheckForUpdates();
    EXPECT_FALSE(updater.ExecuteUpdate());
    EXPECT_EQ(view.message.text, QStringLiteral("更新文件a.txt失败"));
    EXPECT_FALSE(QFile::exists(programFile(QStringLiteral("a.txt"))));

    // Set only now, because the first half needs the list to arrive from the HTTPS server.
    bed.server().redirect(QStringLiteral("/update/ov3baselist.xml"),
                          plain.url(QStringLiteral("/update/ov3baselist.xml")));
    session().CheckForUpdates();
    EXPECT_TRUE(view.logContains(QStringLiteral("获取更新信息失败"), Black)) << qPrintable(view.logText());
    EXPECT_TRUE(plain.requests().isEmpty()) << qPrintable(plain.requests().join(u' '));
    EXPECT_TRUE(leftovers().isEmpty()) << qPrintable(leftovers().join(u'\n'));
}

// Two kinds of remains are planted: a real staging folder with a link inside it, and a link that
// itself has a staging name. Both must go, and the folder both links lead to must keep its
// contents.
TEST_F(InstallTest, WhatAKilledUpdateLeftIsRemovedByTheNextRun)
{
    QTemporaryDir outside;
    const QString kept = outside.filePath(QStringLiteral("keep.txt"));
    ASSERT_TRUE(writeTestFile(kept, "keep"));
    const QString left = programFile(QStringLiteral(".ovrs-staging-Ab12Cd"));
    ASSERT_TRUE(QDir().mkpath(left + QStringLiteral("/0/lib")));
    ASSERT_TRUE(writeTestFile(left + QStringLiteral("/0/lib/a.so"), "half"));
    ASSERT_TRUE(QFile::link(outside.path(), left + QStringLiteral("/0/out")));
    const QString linked = programFile(QStringLiteral(".ovrs-staging-xyzXYZ"));
    ASSERT_TRUE(QFile::link(outside.path(), linked));
    // The same version as the installed one, so nothing is updated. The remains are cleared by the
    // check alone and do not wait for an installation.
    bed.publish({{.ver = "3038", .files = {file("a.txt", "A")}}});

    session().CheckForUpdates();
    EXPECT_TRUE(view.logContains(QStringLiteral("无可用更新"), Black));
    EXPECT_FALSE(QFileInfo(left).exists());
    // Asks for the link and not its target, which still exists.
    EXPECT_FALSE(QFileInfo(linked).isSymLink());
    EXPECT_EQ(readTestFile(kept), QByteArray("keep")); // nothing a link leads to is touched
}

// A file of type "main" goes to the place of the main program whatever name the list gives it.
TEST_F(InstallTest, AMainFileReplacesTheMainProgramWhichStillStarts)
{
    const QString program = MainProgramFile();
    ASSERT_TRUE(installFakeMainProgram(program));
    // The added bytes make the new program differ from the old one while it can still be started,
    // which the run with --exit below relies on.
    const QByteArray newProgram = fakeMainProgramBytes() + QByteArray("\nnew build");
    int version = 3040;
    for (const QString &name : {QStringLiteral("OV3base"), QStringLiteral("OV3base.new")}) {
        bed.publish(
            {{.ver = QString::number(version++), .files = {file(name, newProgram, {.type = "main"})}}});
        UpdateSession &updater = session();
        updater.CheckForUpdates();
        ASSERT_TRUE(updater.ExecuteUpdate()) << qPrintable(name) << ": " << qPrintable(view.message.text);
        EXPECT_EQ(readTestFile(program), newProgram) << qPrintable(name);
        EXPECT_EQ(modeOf(program), mode_t(0755)) << qPrintable(name);
        // Under the second name the file must end up as the main program and not stay beside it as
        // well.
        EXPECT_FALSE(QFile::exists(programFile(QStringLiteral("OV3base.new")))) << qPrintable(name);
        QProcess run;
        run.start(program, {QStringLiteral("--exit")});
        ASSERT_TRUE(run.waitForFinished(10000)) << qPrintable(name);
        EXPECT_EQ(run.exitCode(), 0) << qPrintable(name);
        // Puts the old program back, as otherwise the second pass would find the new bytes already
        // there and prove nothing.
        writeTestFile(program, fakeMainProgramBytes());
    }
}

// First a script that ends, then one that does not. ExecuteUpdate() waits for a run file, so
// without a way out the second would hold the window for ten minutes.
TEST_F(InstallTest, ARunFileRunsInTheProgramFolderAndClosingGivesUpItsWait)
{
    bed.publish(
        {{.ver = "3040", .files = {file("setup.sh", "#!/bin/sh\necho ran > ran.txt\n", {.type = "run"})}}});
    UpdateSession &updater = session();
    updater.CheckForUpdates();
    ASSERT_TRUE(updater.ExecuteUpdate()) << qPrintable(view.message.text);
    EXPECT_EQ(installed(QStringLiteral("ran.txt")), QByteArray("ran\n"));

    // A run file that never ends: closing the window ends the wait (and the program).
    bed.publish(
        {{.ver = "3041",
          .files = {file("hang.sh", "#!/bin/sh\necho $$ > hang.pid\nexec sleep 600\n", {.type = "run"})}}});
    UpdateSession &hanging = session();
    hanging.CheckForUpdates();
    int idleCalls = 0;
    Installed idle(services().idle, [&] {
        // Calls are counted only once hang.pid exists, which means the script has been started.
        // The fifth of them asks to close, so the request falls into the wait for the program and
        // not into the download.
        if (QFile::exists(programFile(QStringLiteral("hang.pid"))) && ++idleCalls == 5)
            hanging.requestClose();
    });
    EXPECT_FALSE(hanging.ExecuteUpdate());
    const qint64 pid = installed(QStringLiteral("hang.pid")).trimmed().toLongLong();
    // Missing or empty text converts to 0, so this makes sure the next line asks about a real
    // process.
    EXPECT_GT(pid, 1);
    EXPECT_FALSE(ProcessExists(pid));
    EXPECT_EQ(bed.iniValue(OvIni::ProductVer), QStringLiteral("3040")); // offered again next time
}

// Each case brings the server or the INI into one state and names the log line, its colour and the
// button expected from CheckForUpdates(). Nothing is installed here.
TEST_F(InstallTest, EveryStatusOfTheCheck)
{
    struct Case
    {
        const char *name;
        // Runs after the INI has been reset and before the check.
        std::function<void()> prepare;
        QString logLine;
        quint32 colour;
        QString button; // empty: hidden
    };
    const ListedFile one = file("a.txt", "A");
    // Where a case spoils something, it publishes first and spoils afterwards, since publishing
    // writes the list and its signature anew. The DOCTYPE list is signed properly, so it gets past
    // the signature check and is refused for its contents.
    const Case cases[] = {
        {"equal version", [&] { bed.publish({{.ver = "3038", .files = {one}}}); }, "无可用更新", Black, ""},
        {"no version in the INI",
         [&] {
             bed.publish({{.ver = "3040", .files = {one}}});
             IniFile(bed.folder().iniFile()).writeString(OvIni::Product, OvIni::ProductVer, QString());
         },
         "获取版本信息失败", Black, "重试"},
        {"no answer", [&] { bed.server().remove("/update/ov3baselist.xml"); }, "获取更新信息失败", Black,
         "重试"},
        {"a bad signature",
         [&] {
             bed.publish({{.ver = "3040", .files = {one}}});
             bed.server().put("/update/ov3baselist.xml.sig", QByteArray(88, 'A'));
         },
         "获取更新信息无效", Black, "重试"},
        {"no key",
         [&] {
             bed.publish({{.ver = "3040", .files = {one}}});
             IniFile(bed.folder().iniFile()).writeString(OvIni::Product, OvIni::ProductUpdateKey, QString());
         },
         "获取更新信息无效", Black, "重试"},
        {"a DOCTYPE",
         [&] {
             bed.server().putSigned(
                 "/update/ov3baselist.xml",
                 "<?xml version=\"1.0\"?><!DOCTYPE main [<!ENTITY x \"y\">]><main>&x;</main>", bed.key());
         },
         "获取更新信息无可用数据", Black, "重试"},
        {"a ver that is no number", [&] { bed.publish({{.ver = "abc", .files = {one}}}); }, "执行更新失败",
         Red, "重试"},
        {"a path out of the folder",
         [&] { bed.publish({{.ver = "3040", .files = {file("x", "x", {.path = "../"})}}}); },
         "解析更新信息失败", Black, "重试"},
    };
    for (const Case &c : cases) {
        IniFile ini(bed.folder().iniFile());
        // Some cases empty the version or the key, so both are restored before each one. The
        // server is not reset: after the case that removes the list, the later ones put up their
        // own.
        ini.writeString(OvIni::Product, OvIni::ProductVer, QStringLiteral("3038"));
        ini.writeString(OvIni::Product, OvIni::ProductUpdateKey, bed.key().publicKeyBase64());
        c.prepare();
        UpdateSession &updater = session();
        updater.CheckForUpdates();
        EXPECT_TRUE(view.logContains(c.logLine, c.colour)) << c.name << ": " << qPrintable(view.logText());
        EXPECT_EQ(view.button.visible, !c.button.isEmpty()) << c.name;
        if (!c.button.isEmpty()) {
            EXPECT_EQ(view.button.caption, c.button) << c.name;
            EXPECT_TRUE(view.button.enabled) << c.name;
            EXPECT_EQ(updater.buttonTag(), TagRetry) << c.name;
        }
        // Also true where the list was read but refused, as with the path "../": no entry of it
        // may remain to be installed.
        EXPECT_TRUE(updater.downloadList().isEmpty()) << c.name;
    }
}

// An entry without a version is a notice. Its files are installed like those of an update, but the
// version in the INI is left as it is.
TEST_F(InstallTest, TitlesAreUnescapedTwiceAndNoticesKeepTheVersion)
{
    bed.publish({{.title = "a &lt; b", .log = "notice", .files = {file("n.txt", "N")}}});
    UpdateSession &updater = session();
    updater.CheckForUpdates();
    EXPECT_TRUE(view.logContains(QStringLiteral("a < b"), Blue)) << qPrintable(view.logText());
    ASSERT_TRUE(updater.ExecuteUpdate());
    EXPECT_EQ(installed(QStringLiteral("n.txt")), QByteArray("N"));
    EXPECT_EQ(bed.iniValue(OvIni::ProductVer), QStringLiteral("3038")); // no version: the installed one stays
    EXPECT_EQ(updater.newVersion(), 0);
}

// A file with umod "1" needs the main program closed first. The test goes through refusal, retry
// and restart with one session, the button's meaning changing from step to step.
TEST_F(InstallTest, InteractiveClosingAsksFirstAndStartsTheProgramAgainAtTheEnd)
{
    const QString program = MainProgramFile();
    ASSERT_TRUE(installFakeMainProgram(program));
    StartedProgram main;
    ASSERT_TRUE(main.start(program));
    // Tells the session which process to close. The program was started by the test, so it counts
    // as the first recorded start.
    context.MainProcessId = main.pid();
    bed.publish({{.ver = "3040", .files = {file("core.dat", "core", {.umod = "1"})}}});
    UpdateSession &updater = session();
    updater.CheckForUpdates();

    // The answer has to be there before the update runs, because the question is asked and
    // answered inside ExecuteUpdate().
    prompts.answers = {Prompts::Cancel};
    EXPECT_FALSE(updater.ExecuteUpdate());
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("准备更新OV主程序，请点击确定关闭主程序"));
    EXPECT_EQ(prompts.boxes[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(prompts.boxes[0].buttons, Prompts::Ok | Prompts::Cancel);
    EXPECT_EQ(view.message.text, QStringLiteral("更新已经取消"));
    EXPECT_EQ(view.button.caption, QStringLiteral("重试"));
    EXPECT_TRUE(MainProgramRunning(context));
    EXPECT_FALSE(QFile::exists(programFile(QStringLiteral("core.dat"))));

    // "重试" checks again and installs; OK closes the program (it ends cleanly on SIGTERM).
    prompts.answers = {Prompts::Ok};
    // One click on the retry button does both steps, the check and the installation.
    updater.updateButtonClicked();
    ASSERT_TRUE(main.waitFinished());
    EXPECT_EQ(main.process().exitCode(), 0);
    EXPECT_EQ(installed(QStringLiteral("core.dat")), QByteArray("core"));
    // One box from the cancelled run and one from this run.
    EXPECT_EQ(prompts.boxes.size(), 2);

    updater.updateButtonClicked(); // "启动主程序"
    EXPECT_EQ(windowCloses, 1);
    // Two starts: the one by the test and the one by the button.
    ASSERT_TRUE(waitForStarts(program, 2));
    // The program started by the session is not owned by a StartedProgram here, so it has to be
    // ended by hand.
    killRecordedStarts(program);
}

TEST_F(InstallTest, AutomaticClosingKillsAProgramThatIgnoresTheRequestAndRestartsIt)
{
    const QString program = MainProgramFile();
    ASSERT_TRUE(installFakeMainProgram(program));
    StartedProgram stubborn;
    // Started so that it ignores SIGTERM, which leaves killing as the only way to end it.
    ASSERT_TRUE(stubborn.start(program, {QStringLiteral("--ignore-term")}));
    context.MainProcessId = stubborn.pid();
    // The leading space separates the arguments from the program on a command line; the started
    // program must receive exactly "/auto" without it.
    context.RestartArgs = QStringLiteral(" /auto");
    bed.publish({{.ver = "3040", .files = {file("core.dat", "core", {.umod = "1"})}}});

    // Mode 1: the check goes on with the update and the restart by itself, without a question.
    session(ModeAutomatic, {.closeRepeatMs = 100, .killAfterMs = 600}).CheckForUpdates();
    ASSERT_TRUE(stubborn.waitFinished());
    // Qt reports a process ended by a signal as CrashExit; a program that had closed on request
    // would give NormalExit.
    EXPECT_EQ(stubborn.process().exitStatus(), QProcess::CrashExit); // SIGKILL
    EXPECT_TRUE(prompts.boxes.isEmpty());
    EXPECT_EQ(installed(QStringLiteral("core.dat")), QByteArray("core"));
    EXPECT_EQ(bed.iniValue(OvIni::ProductVer), QStringLiteral("3040"));
    ASSERT_TRUE(waitForStarts(program, 2));
    bool restartedWithAuto = false;
    // The records also hold the first start, with --ignore-term, so it is enough that one of them
    // has the restart argument.
    for (const StartRecord &record : startRecords(program))
        restartedWithAuto = restartedWithAuto || record.arguments == QStringList{"/auto"};
    EXPECT_TRUE(restartedWithAuto);
    killRecordedStarts(program);
}

// A process id can belong to some other program by the time it is used. Here it is that of a
// running sleep, and the update must go ahead without waiting for it or stopping it.
TEST_F(InstallTest, AnotherProgramsProcessIsNeverSignalled)
{
    QProcess stranger;
    stranger.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(stranger.waitForStarted());
    context.MainProcessId = stranger.processId();
    bed.publish({{.ver = "3040", .files = {file("core.dat", "core", {.umod = "1"})}}});
    UpdateSession &updater = session(ModeAutomatic, {.closeRepeatMs = 100, .killAfterMs = 300});
    updater.CheckForUpdates();
    EXPECT_EQ(installed(QStringLiteral("core.dat")), QByteArray("core"));
    // waitForFinished() returns false when the time runs out with the process alive. The 500 ms
    // are longer than the 300 ms after which a main program would be killed.
    EXPECT_FALSE(stranger.waitForFinished(500)); // still running: treated as ended, never signalled
    stranger.kill();
    stranger.waitForFinished();

    // Started by hand (no process id): the user is asked to close the program.
    context.MainProcessId = 0;
    bed.publish({{.ver = "3041", .files = {file("core.dat", "core 2", {.umod = "1"})}}});
    UpdateSession &byHand = session(ModeStandalone);
    byHand.CheckForUpdates();
    ASSERT_TRUE(byHand.ExecuteUpdate());
    ASSERT_FALSE(prompts.boxes.isEmpty());
    // Without a process id there is nothing the session could close itself, so it asks, and with
    // the recorded answer the update goes on.
    EXPECT_EQ(prompts.boxes.last().text, QStringLiteral("请确认已关闭OV主程序"));
}

TEST_F(InstallTest, ClosingDuringADownloadInstallsNothingAndSaysNothing)
{
    // a.txt is last in the list and so arrives first; the stalled slow.bin then keeps the update
    // busy for the request to close.
    bed.publish({{.ver = "3040", .files = {file("slow.bin", QByteArray(1000, 's')), file("a.txt", "A")}}});
    bed.server().stall(QStringLiteral("/files/slow.bin"), 5000);
    UpdateSession &updater = session();
    updater.CheckForUpdates();
    int idleCalls = 0;
    // Put in place after the check, so the calls counted are those made during ExecuteUpdate().
    Installed idle(services().idle, [&] {
        if (++idleCalls == 50) {
            EXPECT_FALSE(updater.requestClose()); // the update still runs: the window waits for it
        }
    });
    const QStringList messagesBefore = view.messages;
    EXPECT_FALSE(updater.ExecuteUpdate());
    EXPECT_EQ(view.messages, messagesBefore); // a cancelled update shows no error
    EXPECT_FALSE(QFile::exists(programFile(QStringLiteral("slow.bin"))));
    // a.txt had been fetched before the close, but nothing is put in place until the whole list
    // has arrived.
    EXPECT_FALSE(QFile::exists(programFile(QStringLiteral("a.txt"))));
    EXPECT_TRUE(leftovers().isEmpty()) << qPrintable(leftovers().join(u'\n'));
    // With the update over, the same call now allows the window to close at once.
    EXPECT_TRUE(updater.requestClose());
}

TEST_F(InstallTest, StandaloneModeNeedsTheProgramsName)
{
    bed.publish({{.ver = "3040", .files = {file("a.txt", "A")}}});
    IniFile(bed.folder().iniFile()).writeString(OvIni::Product, OvIni::ProductSoftName, QString());
    // A fresh context with nothing but the mode, as when the updater is started without arguments.
    // ProductType is empty here and is filled in by the session.
    context = {.UpdaterMode = ModeStandalone};
    session(ModeStandalone).CheckForUpdates();
    EXPECT_TRUE(view.logContains(QStringLiteral("获取程序信息失败"), Red));
    EXPECT_EQ(view.message.text, QStringLiteral("无法启动更新"));
    EXPECT_EQ(view.cancelCaption, QStringLiteral("关闭"));
    EXPECT_FALSE(view.button.visible);
    EXPECT_EQ(context.ProductType, QStringLiteral("ov3base")); // from the INI

    IniFile(bed.folder().iniFile())
        .writeString(OvIni::Product, OvIni::ProductSoftName, QStringLiteral("OV3base"));
    // In standalone mode a process id passed in is not kept: 4242 is back to 0 after the check, so
    // no process is closed on its account. The program path comes from the name in the INI.
    context = {.UpdaterMode = ModeStandalone, .MainProcessId = 4242};
    session(ModeStandalone).CheckForUpdates();
    EXPECT_EQ(view.message.text, QStringLiteral("更新前请关闭主程序和相关文件"));
    EXPECT_EQ(view.message.colour, Blue);
    EXPECT_EQ(context.MainProcessId, 0);
    EXPECT_EQ(context.MainProgramPath, QStringLiteral("OV3base"));
    EXPECT_TRUE(view.button.visible && view.button.enabled);
}

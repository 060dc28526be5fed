// The intermediate-rule editor: importing a word list into "替换词表" with its count shown (100,000 lines
// for the goal of 500 ms, and 500,000 lines, near the largest file it loads), through the "导入词表" button
// as the user does it.
#include "engine/data/settings.h"
#include "engine/platform/filechooser.h"
#include "engine/platform/services.h"
#include "engine/text/textfile.h"
#include "support/programfolder.h"
#include "windows/rulekey/frm_pz_mg.h"

#include "bench/windowbench.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Answers every open dialog with the one file.
class OneFile : public FileChooser
{
public:
    // The path is fixed at construction, so a click on the import button gets its file without a
    // dialog waiting for the user.
    explicit OneFile(const QString &path) : m_path(path) {}
    std::optional<QString> openFile(const Request &) override { return m_path; }
    std::optional<QString> saveFile(const Request &) override { return std::nullopt; }
    std::optional<QString> chooseFolder(const Request &) override { return std::nullopt; }

private:
    QString m_path;
};

QString wordList(int lines)
{
    QString text;
    text.reserve(lines * 16);
    // The running number makes every line different, so the count expected later equals the number
    // of lines even if equal entries are merged.
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("旧词%1=新词%1=另词%1\r\n").arg(i);
    return text;
}

void BM_ImportWordList(benchmark::State &state)
{
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("words.txt"));
    const int lines = int(state.range(0));
    // The conditions run in order and stop at the first failure: the group and the rule are
    // inserted only into a valid folder, and the word list is written last.
    if (!folder.isValid() || !dir.isValid() ||
        !folder.exec(folder.baseDb(),
                     QStringLiteral("insert into glist(g_id,g_name,g_type) values(1,'组','key');"
                                    "insert into rule_key(id,name,g_id) values(1,'词表',1)")) ||
        !WriteUserTextFile({.path = path, .text = wordList(lines)})) {
        state.SkipWithError("could not prepare the folder");
        return;
    }
    OneFile chooser(path);
    FileChooser *previous = services().fileChooser;
    services().fileChooser = &chooser;
    BaseSettings.recmg = 1;
    TFrm_pz_mg window;
    if (!window.openRules()) {
        state.SkipWithError("the editor did not open");
        return;
    }
    window.show();
    // Shows and paints the window before the clock starts, so the first import does not pay for
    // it.
    QCoreApplication::processEvents();
    auto *import = window.findChild<QPushButton *>(QStringLiteral("btn_login"));
    auto *count = window.findChild<QLabel *>(QStringLiteral("Lsynwordnum"));
    // The same file is imported in each iteration and the same total is expected each time, so an
    // import that added to the previous lines would be noticed.
    const QString expected = QStringLiteral("共计：") + QString::number(lines);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        import->click();
        // Events are handled inside the timed span so that work the click has only queued, such as
        // repainting the label, is counted.
        QCoreApplication::processEvents();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        // break rather than return, so that the closing steps after the loop still run.
        if (count->text() != expected) {
            state.SkipWithError("the count is wrong");
            break;
        }
    }
    state.counters["MB"] = double(QFileInfo(path).size()) / (1024 * 1024);
    window.reject();
    services().fileChooser = previous;
}

} // namespace

BENCHMARK(BM_ImportWordList)
    ->Arg(100000)
    ->Arg(500000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runWindowBenchmarks(argc, argv);
}

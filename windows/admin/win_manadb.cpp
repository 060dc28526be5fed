/*
 * Offers the tasks of SettingsDbTasks as buttons in a fixed-size dialog with three panels. The
 * constructor builds the panels hidden, and init shows the one for the mode. A click asks for a
 * file, locks the buttons, runs the task to its end within the click and unlocks them; the task's
 * texts come back through callbacks set in the constructor. While a task runs, closing is refused.
 * The console's pending rows are closed in the constructor and reopened in done, so the two calls
 * must stay paired.
 */
#include "windows/admin/win_manadb.h"

#include "engine/platform/filechooser.h"
#include "engine/platform/prompts.h"
#include "gui/editorwindows.h"
#include "run/consoleservice.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int ClientWidth = 494;
constexpr int ClientHeight = 172;
const QString DatabaseFilter = QStringLiteral("配置数据库 (*.sdb);;所有文件 (*)");
const QString ImportQuestion = QStringLiteral("旧版配置将会完全替代当前方案、规则，是否继续导入？");
} // namespace

Tfrm_manadb::Tfrm_manadb(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Tfrm_manadb"));
    setWindowTitle(QStringLiteral("配置管理"));
    applyDataFont(this);
    setFixedSize(ClientWidth, ClientHeight);
    // The pending rows stay closed while the settings database may change under them.
    consoleService().closePendingRows();

    auto *layout = new QVBoxLayout(this);
    pan_backup = new QWidget(this);
    pan_backup->setObjectName(QStringLiteral("pan_backup"));
    connect(panelButton(pan_backup, "btn_backup", QStringLiteral("备份配置"),
                        QStringLiteral("建立备份文件保存配置")),
            &QPushButton::clicked, this, &Tfrm_manadb::backupClicked);
    connect(panelButton(pan_backup, "btn_restore", QStringLiteral("恢复配置"),
                        QStringLiteral("从备份文件中恢复配置")),
            &QPushButton::clicked, this, &Tfrm_manadb::restoreClicked);
    pan_import = new QWidget(this);
    pan_import->setObjectName(QStringLiteral("pan_import"));
    connect(panelButton(pan_import, "btn_importov2", QStringLiteral("导入OV2配置"),
                        QStringLiteral("导入OV2的系统、规则、方案等配置，并覆盖当前配置")),
            &QPushButton::clicked, this, [this] { importClicked(true); });
    connect(panelButton(pan_import, "btn_importov3", QStringLiteral("导入OV3配置"),
                        QStringLiteral("选择Orvinta3配置数据库文件ov.sdb，导入到软件内并覆盖当前配置")),
            &QPushButton::clicked, this, [this] { importClicked(false); });

    Pan_status = new QWidget(this);
    Pan_status->setObjectName(QStringLiteral("Pan_status"));
    auto *statusLayout = new QVBoxLayout(Pan_status);
    l_title = new QLabel(QStringLiteral("开始导入"), Pan_status);
    l_title->setObjectName(QStringLiteral("l_title"));
    l_status = new QLabel(QStringLiteral("开始导入"), Pan_status);
    l_status->setObjectName(QStringLiteral("l_status"));
    statusLayout->addWidget(l_title);
    statusLayout->addWidget(l_status);

    // All panels share the same place in the layout and the same stretch, so whichever is visible
    // fills the space above the close button.
    for (QWidget *panel : {pan_backup, pan_import, Pan_status}) {
        panel->hide();
        layout->addWidget(panel, 1);
    }
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btn_close = new QPushButton(QStringLiteral("关闭"), this);
    btn_close->setObjectName(QStringLiteral("btn_close"));
    btn_close->setAutoDefault(false);
    bottom->addWidget(btn_close);
    layout->addLayout(bottom);
    connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);

    // These callbacks capture this, which is sound because m_tasks is a member of the dialog and
    // cannot outlive it.
    m_tasks.title = [this](const QString &text) { l_title->setText(text); };
    m_tasks.status = [this](const QString &text) { l_status->setText(text); };
    // Only the import panel trades places with the status panel. Backup and restore do not use
    // this callback, so pan_backup needs no handling here.
    m_tasks.statusPanel = [this](bool shown) {
        Pan_status->setVisible(shown);
        pan_import->setVisible(!shown);
    };
}

Tfrm_manadb::~Tfrm_manadb() = default;

QPushButton *Tfrm_manadb::panelButton(QWidget *panel, const char *name, const QString &caption,
                                      const QString &hint)
{
    // The first button creates the row with a leading stretch, and each button adds one behind
    // itself. Two buttons give stretch, button, stretch, button, stretch, and so stand evenly
    // spaced.
    if (!panel->layout()) {
        auto *row = new QHBoxLayout(panel);
        row->addStretch(1);
    }
    // The cast relies on the row having been created above. A panel with another kind of layout,
    // such as Pan_status with its vertical one, must not be passed in.
    auto *row = static_cast<QHBoxLayout *>(panel->layout());
    auto *button = new QPushButton(caption, panel);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setAutoDefault(false);
    button->setMinimumSize(140, 48);
    row->addWidget(button);
    row->addStretch(1);
    return button;
}

// The mode is compared exactly, case included; any other text leaves both panels as they were,
// which is hidden in a new window.
void Tfrm_manadb::init(const QString &Atype)
{
    if (Atype == u"import") {
        pan_import->show();
        pan_backup->hide();
    } else if (Atype == u"backup") {
        pan_backup->show();
        pan_import->hide();
    }
}

void Tfrm_manadb::setBusy(bool busy)
{
    // Messages are pumped while the work runs: nothing may start a second task or close the window.
    btn_close->setEnabled(!busy);
    pan_backup->setEnabled(!busy);
    pan_import->setEnabled(!busy);
}

void Tfrm_manadb::backupClicked()
{
    const std::optional<QString> target = fileChooser().saveFile({.caption = QStringLiteral("备份配置"),
                                                                  .filter = DatabaseFilter,
                                                                  .proposal = SettingsDbTasks::BackupName});
    if (!target || target->isEmpty())
        return;
    setBusy(true);
    // The result is not needed here: the task has shown its own box in either case.
    m_tasks.backup(*target);
    setBusy(false);
}

void Tfrm_manadb::restoreClicked()
{
    const std::optional<QString> source =
        fileChooser().openFile({.caption = QStringLiteral("恢复配置"), .filter = DatabaseFilter});
    if (!source || source->isEmpty())
        return;
    setBusy(true);
    m_tasks.restore(*source);
    setBusy(false);
}

void Tfrm_manadb::importClicked(bool previousGeneration)
{
    const std::optional<QString> source = fileChooser().openFile(
        {.caption = previousGeneration ? QStringLiteral("导入OV2配置") : QStringLiteral("导入OV3配置"),
         .filter = previousGeneration ? QStringLiteral("OV2配置数据库 (*.mdb *.sdb);;所有文件 (*)")
                                      : DatabaseFilter});
    // isFile() is false for an empty path and for a folder as well, so neither gets as far as the
    // question.
    if (!source || !QFileInfo(*source).isFile())
        return;
    // No is the preselected button, and any answer but Yes stops the import before something is
    // written.
    if (prompts().show(Prompts::Icon::Question, QStringLiteral("询问"), ImportQuestion,
                       Prompts::Yes | Prompts::No, Prompts::No) != Prompts::Yes) // Yes replaces every rule
        return;
    setBusy(true);
    if (previousGeneration)
        m_tasks.importov2(*source);
    else
        m_tasks.importov3(*source);
    setBusy(false);
}

void Tfrm_manadb::closeEvent(QCloseEvent *event)
{
    // Ignoring the event tells the window system that the window stays. Otherwise
    // QDialog::closeEvent goes on through reject() to done().
    if (m_tasks.isRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void Tfrm_manadb::done(int result)
{
    // The window goes only after the task has returned (Escape and the close box come here too).
    if (m_tasks.isRunning())
        return;
    // Reached only when no task is running, so the rows come back once the settings database has
    // stopped changing under them.
    consoleService().reopenPendingRows();
    QDialog::done(result);
}

void Tfrm_manadb::showWindow(QWidget *mainWindow, const QString &mode)
{
    // init has to run as the setup step, because a new window shows no panel until it knows its
    // mode.
    execModalWindow(globalWindow<Tfrm_manadb>(), mainWindow, [&](Tfrm_manadb &window) { window.init(mode); });
}

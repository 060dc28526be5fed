#include "app/frm_start.h"

#include "engine/data/dbschema.h"
#include "engine/data/dbversion.h"
#include "engine/data/tdm.h"
#include "engine/platform/programfolder.h"
#include "engine/platform/prompts.h"
#include "engine/platform/runstate.h"
#include "engine/platform/singleinstance.h"

#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>

namespace {
constexpr int MinimumDatabaseSize = 1000;
constexpr int VisibleAtLeastMs = 500;
constexpr int PauseAfterFailureMs = 1000;

const QString DatabaseFileMissing = QStringLiteral("缺少数据库文件，Orvinta启动失败");
const QString ConnectionFailed = QStringLiteral("Orvinta数据库连接失败，无法启动");
} // namespace

TFrm_start::TFrm_start(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen)
{
    setObjectName(QStringLiteral("TFrm_start"));
    setWindowTitle(QStringLiteral("Orvinta launcher"));
    setFixedSize(350, 83);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("TFrm_start { background: white; }"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    setFont(font);

    // The light blue one-pixel frame around the panel.
    auto *Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setStyleSheet(QStringLiteral("#Shape1 { border: 1px solid #78ade9; background: white; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Shape1);

    Panel1 = new QLabel(QStringLiteral("Orvinta 正在启动......"), Shape1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAlignment(Qt::AlignCenter);
    auto *inner = new QVBoxLayout(Shape1);
    inner->addWidget(Panel1);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString TFrm_start::panelText() const
{
    return Panel1->text();
}

void TFrm_start::setPanel(const QString &text)
{
    Panel1->setText(text);
    Panel1->repaint();
}

void TFrm_start::waitOutMinimumShowing()
{
    if (m_shownFor.isValid())
        WaitPumping(int(qMax<qint64>(0, VisibleAtLeastMs - m_shownFor.elapsed())));
}

bool TFrm_start::fail(const QString &panelText, const QString &boxText)
{
    waitOutMinimumShowing();
    setPanel(panelText);
    prompts().error(boxText);
    WaitPumping(PauseAfterFailureMs);
    return false;
}

// The files a program folder needs; a database of under 1000 bytes cannot hold the schema.
bool TFrm_start::checkFiles()
{
    const QString folder = ProgramFolder();
    if (GetFileSize64(folder + QStringLiteral("ov.sdb")) < MinimumDatabaseSize)
        return fail(DatabaseFileMissing, QStringLiteral("\"ov.sdb\"文件丢失或无效"));
    if (GetFileSize64(folder + QStringLiteral("data.sdb")) < MinimumDatabaseSize)
        return fail(DatabaseFileMissing, QStringLiteral("\"data.sdb\"文件丢失或无效"));
    if (!QFileInfo::exists(folder + QStringLiteral("ovmain.sql")))
        return fail(QStringLiteral("缺少文件，Orvinta启动失败"), QStringLiteral("\"ovmain.sql\"文件丢失"));
    return true;
}

bool TFrm_start::start()
{
    static SingleInstanceLock processLock;
    return start(processLock);
}

bool TFrm_start::start(SingleInstanceLock &lock)
{
    const QString folder = ProgramFolder();
    // The start window shows for at least half a second. The checks run meanwhile, and so does the making of
    // the main window after them; what is left of the half second is waited out before a failure is told, or
    // by the caller before the main window replaces this one (waitOutMinimumShowing).
    m_shownFor.start();

    switch (lock.acquire(SingleInstanceLock::lockFileOf(folder))) {
    case SingleInstanceLock::Result::Acquired:
        break;
    case SingleInstanceLock::Result::HeldElsewhere:
        return fail(QStringLiteral("程序不能重复执行，Orvinta启动失败"),
                    QStringLiteral("程序不能重复执行，请复制程序文件夹到他处另行执行"));
    case SingleInstanceLock::Result::NotOwnFile:
        // Someone else's link or file at the lock's name: neither followed nor removed, the start refused.
        return fail(QStringLiteral("锁文件异常，Orvinta启动失败"),
                    QStringLiteral("程序文件夹中的\"OV3base.lock\"是链接或特殊文件，不是本程序的锁文件，"
                                   "请删除后重新运行"));
    case SingleInstanceLock::Result::Unavailable:
        // A folder where no lock file can be made is one where the databases cannot be written either; the
        // connection check below refuses it with its own message.
        std::fprintf(stderr, "OV3base: no lock file in %s\n", qPrintable(folder));
        break;
    }

    try {
        if (!checkFiles())
            return false;
    } catch (const std::exception &) {
        return fail(QStringLiteral("自检未完成，Orvinta启动失败"), QStringLiteral("程序文件自检失败"));
    }

    // Before the connections open: SQLite gives the journal files it makes the database's mode.
    m_widenedDatabases = KeepDatabasesPrivate(folder, &m_databaseFilesLeftAlone);
    // The work record tells of them once it shows; a start that fails before (SQLite opens no database whose
    // journal is a link) says it here.
    for (const QString &path : std::as_const(m_databaseFilesLeftAlone))
        std::fprintf(stderr, "OV3base: %s is a link or no regular file, left as it is\n", qPrintable(path));
    if (!DM->ConnectBaseDb())
        return fail(ConnectionFailed, QStringLiteral("数据库连接失败，无法启动"));
    DM->closeBase();
    if (!DM->ConnectDataDb())
        return fail(ConnectionFailed, QStringLiteral("无法连接文章数据库！"));
    DM->closeData();

    setPanel(QStringLiteral("Orvinta 正在检查数据库版本，请耐心等候......"));
    bool result = CheckDbVersion();
    if (!result)
        fail(QStringLiteral("升级数据出错，Orvinta启动失败"),
             QStringLiteral("升级数据失败，请恢复数据库文件ov.sdb的备份重新运行"));
    else
        DM->switchSettingsToWal();
    setPanel(QStringLiteral("Orvinta 正在初始化......"));
    return result;
}

// TFrm_work: creation, closing, the releases after the event loop, the data font.
#include "console/frm_work.h"

#include "console/autostart.h"
#include "console/productsection.h"
#include "console/rememberedselections.h"
#include "console/windowplacement.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/net/pagedecode.h"
#include "engine/net/xclhttp.h"
#include "engine/platform/clock.h"
#include "engine/platform/inifile.h"
#include "engine/platform/programfolder.h"
#include "engine/platform/prompts.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "gui/grouptreeview.h"
#include "run/plantree.h"
#include "run/runcontrol.h"
#include "run/runtitles.h"
#include "run/wordseg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

namespace {

// Writes an INI step of creation or closing; a failure is a warning in the work record.
void iniStep(const std::function<bool()> &step)
{
    try {
        if (!step())
            AddWorkLog(WorkView::Info,
                       QStringLiteral("警告：") + QStringLiteral("无法写入 ") + DataConfig.inipathname,
                       LogColour::Red);
    } catch (const std::exception &error) {
        AddWorkLog(WorkView::Info, QStringLiteral("警告：") + QString::fromUtf8(error.what()),
                   LogColour::Red);
    }
}

} // namespace

// ---- creation ----------------------------------------------------------------------------------------

bool TFrm_work::createWindow()
{
    LoadBaseSettings();
    if (!BaseSettings.have) {
        prompts().error(QStringLiteral("数据库损坏，无法运行软件"));
        m_activatedOnce = true; // the welcome page is never loaded
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return false;
    }
    InitIniPath();
    IniFile ini(DataConfig.inipathname);
    iniStep([&] {
        syncProductSection(ini, DM ? DM->FConnbase() : QSqlDatabase(), programFileName());
        return true;
    });

    iniOptions().DataFontName = ini.readString(OvIni::Base, OvIni::BaseDataFont, OvIni::DefaultDataFont);
    applyDataFont();
    applyPlacement(ini);

    showTrayIcon(); // before its balloon
    setTitles(productTitle(), windowCaption());
    setTrayTexts(startTrayTexts(programFileName()));
    readRestartLimits(ini);
    CT_work_init();
    startAutomaticIfWanted(ini);
    selectRememberedPlan();
    checkWordSegmentationLibrary();
    refreshMenuItems(); // the windows wired in after the menus were built can be opened at once
    startTickTimer();
    m_created = true;
    return true;
}

void TFrm_work::applyDataFont()
{
    QFont windowFont(iniOptions().DataFontName);
    windowFont.setPixelSize(12);
    setFont(windowFont);
    QFont hintFont(iniOptions().DataFontName);
    hintFont.setPointSize(9);
    QToolTip::setFont(hintFont);
}

WindowPlacement TFrm_work::placementToSave() const
{
    // The inner area's place and size, as applyPlacement puts them back: saving one thing and applying
    // another (the frame's corner) moved the window by its title bar at every start. A maximised or
    // minimised window is remembered at its normal place and size.
    const QRect place = normalGeometry().isValid() ? normalGeometry() : geometry();
    return {.top = place.top(), .left = place.left(), .width = place.width(), .height = place.height()};
}

void TFrm_work::applyPlacement(const IniFile &ini)
{
    const WindowPlacement p = readPlacement(ini);
    if (p.width > 0)
        resize(p.width, height());
    if (p.height > 0) {
        const QRect inner = geometry();
        setGeometry(p.left >= 0 ? p.left : inner.left(), p.top >= 0 ? p.top : inner.top(), inner.width(),
                    p.height);
        return;
    }
    // Without a remembered height the window stays centred on the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFrm_work::readRestartLimits(const IniFile &ini)
{
    iniOptions().RestartAfterErrors = ini.readInteger(OvIni::Base, OvIni::BaseAccErr, 0);
    iniOptions().RestartAfterHours = ini.readInteger(OvIni::Base, OvIni::BaseReboot, 0);
    ReadInflateBodyLimit(ini);
    ProgramStartTick() = monotonicMsecs();
}

void TFrm_work::startAutomaticIfWanted(IniFile &ini)
{
    const bool wanted = autoStartWanted(BaseSettings.isauto, QCoreApplication::arguments());
    if (wanted) {
        runState().CurrentPlanId = ini.readString(OvIni::Base, OvIni::BaseCurPlanId);
        iniStep([&] { return ini.writeString(OvIni::Base, OvIni::BaseCurPlanId, QString()); });
    }
    // The remembered selection comes back at every start, not only at an automatic one.
    init_work(true);
    if (wanted)
        runState().AutoMode = true;
}

void TFrm_work::selectRememberedPlan()
{
    // The grid shows the remembered current plan, or else the first checked one.
    QTreeWidgetItem *node =
        runState().CurrentPlanId.isEmpty() ? nullptr : FindTreeNodeById(runState().CurrentPlanId, m_tree);
    if (!node) {
        const QStringList checked = checkedPlanIds();
        node = checked.isEmpty() ? nullptr : FindTreeNodeById(checked.first(), m_tree);
    }
    if (node)
        m_tree->setCurrentItem(node);
}

void TFrm_work::checkWordSegmentationLibrary()
{
    const QString library = ProgramFolder() + WordSegLibraryFile;
    BaseSettings.wsisvalid = QFileInfo::exists(library);
    if (!BaseSettings.wsisvalid)
        AddWorkLog(WorkView::Info,
                   QStringLiteral("警告：\"") + library + QStringLiteral("\"文件丢失，无法启用分词"),
                   LogColour::Purple);
}

// ---- closing -----------------------------------------------------------------------------------------

void TFrm_work::closeEvent(QCloseEvent *event)
{
    runState().StopRequested = true;
    if (m_timer)
        m_timer->stop();
    saveOnClose();
    runControl().abortTransfers();
    AbortHttp();
    // The close may come from inside a step's event pumping; what the step uses goes once the loop is over.
    releaseAfterEventLoop([] { runControl().releaseAfterRun(); });
    event->accept();
}

void TFrm_work::saveOnClose()
{
    if (!m_created)
        return;
    BaseSettings.recplansel = recplansel();
    if (DM)
        saveRememberedSelections(DM->FConnbase());
    IniFile ini(DataConfig.inipathname);
    iniStep([&] {
        return writePlacement(ini, placementToSave()) &&
               ini.writeString(OvIni::Base, OvIni::BaseCurPlanId, runState().CurrentPlanId);
    });
}

void TFrm_work::closeMainWindow()
{
    close();
}

void TFrm_work::releaseAfterEventLoop(std::function<void()> release)
{
    if (release)
        m_releases.push_back(std::move(release));
}

void TFrm_work::releaseQueuedObjects()
{
    // A release may hand in another one; each runs once.
    while (!m_releases.empty()) {
        const std::function<void()> release = std::move(m_releases.back());
        m_releases.pop_back();
        release();
    }
}

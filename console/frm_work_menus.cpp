// TFrm_work: the main menu and the guard of the configuration windows.
#include "console/frm_work.h"

#include "console/configguard.h"
#include "console/configwindows.h"
#include "console/productsection.h"
#include "console/timerdlg.h"
#include "console/urlopener.h"
#include "engine/data/settings.h"
#include "engine/platform/prompts.h"
#include "engine/platform/runstate.h"
#include "run/runcontrol.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

QAction *TFrm_work::addConfigAction(QMenu *menu, const QString &name, const QString &caption,
                                    const QString &mode)
{
    QAction *action = namedAction(this, name, caption);
    // Windows that other areas have not registered yet are shown but cannot be opened: refreshMenuItems
    // enables the actions of this list whose windows are there.
    m_openerActions.append(action);
    connect(action, &QAction::triggered, this, [this, name, mode] { openConfigWindow(name, mode); });
    menu ? menu->addAction(action) : menuBar()->addAction(action);
    return action;
}

void TFrm_work::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu *system = bar->addMenu(QStringLiteral("系统"));
    addConfigAction(system, QStringLiteral("N12"), QStringLiteral("基本设置"));
    addConfigAction(system, QStringLiteral("N18"), QStringLiteral("导入旧版配置"), QStringLiteral("import"));
    addConfigAction(system, QStringLiteral("N19"), QStringLiteral("备份与恢复"), QStringLiteral("backup"));
    QAction *lockSettings = namedAction(this, QStringLiteral("N34"), QStringLiteral("锁定设置"));
    m_openerActions.append(lockSettings);
    connect(lockSettings, &QAction::triggered, this, [this] { openLockSettings(); });
    system->addAction(lockSettings);
    QAction *quit = namedAction(this, QStringLiteral("N14"), QStringLiteral("退出"));
    connect(quit, &QAction::triggered, this, &QWidget::close);
    system->addAction(quit);

    addConfigAction(nullptr, QStringLiteral("N4"), QStringLiteral("制订方案"));
    addConfigAction(nullptr, QStringLiteral("N1"), QStringLiteral("采集配置"));
    addConfigAction(nullptr, QStringLiteral("N2"), QStringLiteral("中间配置"));
    addConfigAction(nullptr, QStringLiteral("N3"), QStringLiteral("发布配置"));
    QMenu *advanced = bar->addMenu(QStringLiteral("高级"));
    addConfigAction(advanced, QStringLiteral("N21"), QStringLiteral("中文分词"));
    QMenu *lists = bar->addMenu(QStringLiteral("文章列表"));
    addConfigAction(lists, QStringLiteral("N71"), QStringLiteral("未发布文章"));
    addConfigAction(lists, QStringLiteral("N72"), QStringLiteral("已发布文章"));
    m_lock = namedAction(this, QStringLiteral("N35"), QStringLiteral("锁定"));
    connect(m_lock, &QAction::triggered, this, [this] { switchLockOn(); });
    bar->addAction(m_lock);

    QMenu *help = bar->addMenu(QStringLiteral("帮助"));
    const auto addSiteAction = [this, help](const QString &name, const QString &caption,
                                            const QString &path) {
        QAction *action = namedAction(this, name, caption);
        connect(action, &QAction::triggered, this, [this, path] { openSite(path); });
        help->addAction(action);
    };
    addSiteAction(QStringLiteral("N5"), QStringLiteral("帮助中心"), QStringLiteral("/service"));
    QAction *update = namedAction(this, QStringLiteral("N9"), QStringLiteral("检查更新"));
    m_openerActions.append(update);
    connect(update, &QAction::triggered, this, [this] { checkForUpdateByHand(); });
    help->addAction(update);
    addSiteAction(QStringLiteral("N30"), QStringLiteral("更新日志"),
                  QStringLiteral("/product/updatelog3.asp"));
    addSiteAction(QStringLiteral("N28"), QStringLiteral("使用手册"), QStringLiteral("/help"));
    addSiteAction(QStringLiteral("NSite"), QStringLiteral("OV网站"), QString());
    help->addSeparator();
    QAction *about = namedAction(this, QStringLiteral("NAbout"), QStringLiteral("关于 OV"));
    m_openerActions.append(about);
    connect(about, &QAction::triggered, this, [] {
        if (const ConfigWindowOpener aboutBox = configWindowOpener(QStringLiteral("NAbout")))
            runConfigGuard([&] { aboutBox(QString()); }, {false, false});
    });
    help->addAction(about);
    refreshMenuItems();
}

void TFrm_work::refreshMenuItems()
{
    for (QAction *action : std::as_const(m_openerActions))
        action->setEnabled(bool(configWindowOpener(action->objectName())));
    // "编辑方案" (and so Alt+P) opens the plan editor; the double click on a plan does nothing without it.
    m_editPlan->setEnabled(bool(configWindowOpener(QStringLiteral("N4"))));
    // "锁定" locks at once when a password is stored; without one it needs the lock settings to set one.
    m_lock->setEnabled(!BaseSettings.lockpwd.trimmed().isEmpty() ||
                       bool(configWindowOpener(QStringLiteral("N34"))));
}

void TFrm_work::openConfigWindow(const QString &name, const QString &mode)
{
    const ConfigWindowOpener opener = configWindowOpener(name);
    if (!opener)
        return;
    runConfigGuard([&] { opener(mode); });
}

void TFrm_work::openLockSettings()
{
    const ConfigWindowOpener opener = configWindowOpener(QStringLiteral("N34"));
    if (opener)
        runConfigGuard([&] { opener(QString()); }, {true, false});
}

void TFrm_work::switchLockOn()
{
    if (BaseSettings.lockpwd.trimmed().isEmpty())
        openLockSettings();
    if (BaseSettings.lockpwd.trimmed().isEmpty())
        return;
    DataConfig.islock = true;
    StartAutoClose(3000, true); // the notice closes itself, counting down in its caption
    prompts().information(QStringLiteral("软件配置窗口已经锁定"));
}

void TFrm_work::checkForUpdateByHand()
{
    const ConfigWindowOpener checkForUpdate = configWindowOpener(QStringLiteral("N9"));
    if (!checkForUpdate)
        return;
    // The update check may end the program to install: a step that is queued or unwinding would be cut off,
    // and no step starts while it pumps events.
    runControl().runByHand([&checkForUpdate] {
        RunState &state = runState();
        const bool wasAuto = state.AutoMode;
        const int stopsBefore = state.StopClicks;
        state.AutoMode = false;
        checkForUpdate(QString());
        // A Stop clicked during the check is the user's last word.
        if (state.StopClicks == stopsBefore)
            state.AutoMode = wasAuto;
    });
}

void TFrm_work::openSite(const QString &path)
{
    const QString site = productSiteAddress();
    if (site.isEmpty()) {
        prompts().information(QStringLiteral("没有设置产品网站地址（Orvinta.ini [product] site）"));
        return;
    }
    openExternalUrl(QUrl(site + path));
}

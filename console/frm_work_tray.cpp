// TFrm_work: the tray icon, hiding and restoring, and the titles.
#include "console/frm_work.h"

#include "engine/platform/runstate.h"
#include "gui/besidemodal.h"

#include <QPushButton>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>

void TFrm_work::buildTray()
{
    auto *show = namedAction(this, QStringLiteral("ballshow"), QStringLiteral("显示主窗口"));
    m_ballRun = namedAction(this, QStringLiteral("ballrun"), QStringLiteral("自动运行"));
    m_ballRun->setCheckable(true);
    auto *exit = namedAction(this, QStringLiteral("ballexit"), QStringLiteral("退出"));
    connect(show, &QAction::triggered, this, [this] { restoreApplication(); });
    connect(m_ballRun, &QAction::triggered, this, [this] { toggleAutoRunFromTray(); });
    connect(exit, &QAction::triggered, this, &QWidget::close);
    // The icon is made even where no tray is running yet: it appears once one starts. It is shown only when
    // the window has started (showTrayIcon), so a refused start leaves no icon behind.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PM_ball"));
    menu->addActions({show, m_ballRun, exit});
    // Beside an open editor the menu only brings the windows back: the run and the program wait for it.
    connect(menu, &QMenu::aboutToShow, this, [this, exit] {
        const bool editorOpen = QApplication::activeModalWidget() != nullptr;
        m_ballRun->setEnabled(!editorOpen);
        exit->setEnabled(!editorOpen);
    });
    m_tray = new QSystemTrayIcon(QApplication::windowIcon().isNull()
                                     ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                     : QApplication::windowIcon(),
                                 this);
    m_tray->setObjectName(QStringLiteral("tray"));
    m_tray->setContextMenu(menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            restoreApplication();
    });
    KeepTrayIconUsableBesideModals(this);
}

void TFrm_work::showTrayIcon()
{
    m_tray->show();
}

void TFrm_work::toggleAutoRunFromTray()
{
    // The action toggled itself already: its new state says which way to go. Like Start, it only switches
    // automatic mode; the timer starts the steps.
    const bool on = m_ballRun->isChecked();
    enableRunButtons({.start = !on, .stop = on, .manual = m_btnDol->isEnabled(), .autoRunChecked = on});
    runState().AutoMode = on;
}

void TFrm_work::hideApplication()
{
    // Without a tray to come back from, the window stays minimised where the desktop shows it.
    if (m_tray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable())
        hide();
}

void TFrm_work::restoreApplication()
{
    // Back in the state it was hidden in: a maximised window comes back maximised.
    ShowUnminimised(this);
    // An open editor (and a dialog over it) comes back on top: it is the window that takes input.
    QList<QWidget *> modals;
    for (QWidget *modal = QApplication::activeModalWidget(); modal && modal != this;
         modal = modal->parentWidget() ? modal->parentWidget()->window() : nullptr) {
        if (modal->isModal())
            modals.prepend(modal);
    }
    for (QWidget *modal : std::as_const(modals))
        ShowUnminimised(modal);
    (modals.isEmpty() ? static_cast<QWidget *>(this) : modals.constLast())->activateWindow();
}

void TFrm_work::setTitles(const QString &applicationTitle, const QString &windowCaption)
{
    // The application's title is what a minimised window shows: the icon text of the main window.
    setWindowIconText(applicationTitle);
    setWindowTitle(windowCaption);
}

void TFrm_work::setTrayTexts(const TrayTexts &texts)
{
    m_tray->setToolTip(texts.hint);
    if (texts.showBalloon)
        m_tray->showMessage(texts.balloonTitle, texts.balloonText, QSystemTrayIcon::Information, 100);
}

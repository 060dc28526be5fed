// TFrm_work: the run buttons, the idle seconds and the one-second timer. The run control decides; the
// window shows and forwards.
#include "console/frm_work.h"

#include "engine/platform/runstate.h"
#include "run/articlerun.h"
#include "run/listround.h"
#include "run/planchoice.h"
#include "run/planday.h"
#include "run/runcontrol.h"
#include "run/upload.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace {

// SP_CustomBase is the default because it names no standard icon; it stands for a button with a
// caption only.
QPushButton *runButton(const QString &name, const QString &caption,
                       QStyle::StandardPixmap icon = QStyle::SP_CustomBase)
{
    auto *button = new QPushButton(caption);
    button->setObjectName(name);
    button->setFlat(true);
    button->setStyleSheet(
        QStringLiteral("QPushButton{border:1px solid #003a74;background:#f4f4f0;padding:2px 8px}"
                       "QPushButton:disabled{color:#a0a0a0;border-color:#b0b0b0}"));
    if (icon != QStyle::SP_CustomBase)
        button->setIcon(QApplication::style()->standardIcon(icon));
    return button;
}

} // namespace

// Lays the controls out on a grid of three columns: the waiting time across the whole first row,
// then automatic and manual running with a label and two buttons each. The panel has no parent
// yet; the widgets put into its layout become its children, and the members only point to them.
QWidget *TFrm_work::buildControlPanel()
{
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("Panc2"));
    panel->setFixedHeight(125);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 6, 8, 6);

    m_timeout = new QLabel(QStringLiteral("0"));
    m_timeout->setObjectName(QStringLiteral("Ltimeout"));
    m_pauseTimer = new QCheckBox(QStringLiteral("暂停定时"));
    m_pauseTimer->setObjectName(QStringLiteral("pausetimer"));
    auto *waitRow = new QHBoxLayout;
    waitRow->addWidget(new QLabel(QStringLiteral("等待时间:")));
    // The stretch of 1 gives the spare width to the number and keeps the check box at the right
    // edge.
    waitRow->addWidget(m_timeout, 1);
    waitRow->addWidget(m_pauseTimer);
    grid->addLayout(waitRow, 0, 0, 1, 3);

    m_btnAuto = runButton(QStringLiteral("Btn_auto"), QStringLiteral("开始"), QStyle::SP_MediaPlay);
    m_btnStop = runButton(QStringLiteral("Btn_stop"), QStringLiteral("停止"), QStyle::SP_MediaStop);
    // Nothing runs at the start, so there is nothing to stop. Later states come through
    // enableRunButtons().
    m_btnStop->setEnabled(false);
    grid->addWidget(new QLabel(QStringLiteral("自动")), 1, 0);
    grid->addWidget(m_btnAuto, 1, 1);
    grid->addWidget(m_btnStop, 1, 2);

    m_btnDol = runButton(QStringLiteral("Btn_dol"), QStringLiteral("采集目录"));
    m_btnDof = runButton(QStringLiteral("btn_dof"), QStringLiteral("采集文章"));
    grid->addWidget(new QLabel(QStringLiteral("手动")), 2, 0);
    grid->addWidget(m_btnDol, 2, 1);
    grid->addWidget(m_btnDof, 2, 2);

    connect(m_btnAuto, &QPushButton::clicked, this, [this] { Btn_autoClick(); });
    connect(m_btnStop, &QPushButton::clicked, this, [this] { Btn_stopClick(); });
    connect(m_btnDol, &QPushButton::clicked, this, [this] { Btn_dolClick(); });
    connect(m_btnDof, &QPushButton::clicked, this, [this] { btn_dofClick(); });
    connect(m_pauseTimer, &QCheckBox::toggled, this, [this] { pausetimerClick(); });
    return panel;
}

// The plan tree must exist before the first tick, since each tick repaints it. The window is the
// timer's parent and deletes it.
void TFrm_work::startTickTimer()
{
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer_timeout"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { Timer_timeoutTimer(); });
    m_timer->start();
}

// The step is handed over as a function, so the run control and not the button calls it.
void TFrm_work::Btn_dolClick()
{
    runControl().runByHand([] { runControl().listRoundByHand(); });
}

void TFrm_work::btn_dofClick()
{
    runControl().runByHand([] { runControl().articleByHand(); });
}

void TFrm_work::Btn_autoClick()
{
    runControl().startAuto();
}

void TFrm_work::Btn_stopClick()
{
    runControl().stopByHand();
}

// Only stores the choice for timedPlansPaused() to report; the one-second timer itself keeps
// ticking.
void TFrm_work::pausetimerClick()
{
    m_pauseTimedPlans = m_pauseTimer->isChecked();
}

// The run control goes first, so that the menu items and the red mark show the state after this
// tick and not that of a second ago.
void TFrm_work::Timer_timeoutTimer()
{
    runControl().timerTick();
    refreshMenuItems();
    repaintPlanTree();
}

void TFrm_work::showIdleSeconds(int seconds)
{
    m_timeout->setText(QString::number(seconds));
}

// Both manual buttons share one flag, which is why the tray's toggle can read it back from
// m_btnDol to leave them unchanged.
void TFrm_work::enableRunButtons(const RunButtons &buttons)
{
    m_btnAuto->setEnabled(buttons.start);
    m_btnStop->setEnabled(buttons.stop);
    m_btnDol->setEnabled(buttons.manual);
    m_btnDof->setEnabled(buttons.manual);
    // The tray action may not have been built yet. setChecked() emits toggled but not triggered,
    // so toggleAutoRunFromTray() does not run in answer to this.
    if (m_ballRun)
        m_ballRun->setChecked(buttons.autoRunChecked);
}

bool TFrm_work::timedPlansPaused() const
{
    return m_pauseTimedPlans;
}

bool TFrm_work::configWindowOpen() const
{
    return runState().ConfigWindowOpen;
}

// The leading :: is needed in this and the following forwarders: inside the class the bare name
// means the method itself, which would call itself without end.
void TFrm_work::workcjlist(bool Isauto)
{
    ::workcjlist(Isauto);
}

void TFrm_work::updatesoft(bool Aforce)
{
    ::updatesoft(Aforce);
}

bool TFrm_work::workfile(const QString &fileid)
{
    return ::workfile(fileid);
}

void TFrm_work::workcurplan()
{
    ::workcurplan();
}

bool TFrm_work::plandayaction(const QString &planid, bool chkmode)
{
    return ::plandayaction(planid, chkmode);
}

bool TFrm_work::chkplan(const QString &planid, int msgmode)
{
    return ::chkplan(planid, msgmode);
}

// The job is passed on as a non-const reference, so changes made to it during the upload reach the
// caller's object.
bool TFrm_work::upload(TRDataFile &job, const TRDataPlan &plan, const Json &document)
{
    return UploadArticleFiles(job, plan, document);
}

#include "run/runcontrol.h"

#include "engine/platform/prompts.h"
#include "engine/platform/runstate.h"
#include "engine/platform/services.h"
#include "engine/platform/worklog.h"
#include "run/runhost.h"

#include <QObject>
#include <QTimer>

#include <exception>

const QString WorkingMessage = QStringLiteral("正在工作，请停止后使用本项操作！");

namespace {

// Holds the mark for the lifetime of a step, also when the step throws; the grid takes no edit meanwhile.
class StepMark
{
public:
    explicit StepMark(bool &mark) : m_mark(mark) { m_mark = true; }
    ~StepMark() { m_mark = false; }
    StepMark(const StepMark &) = delete;
    StepMark &operator=(const StepMark &) = delete;

private:
    bool &m_mark;
    GridReadOnlyHold m_readOnlyGrid;
};

} // namespace

RunControl::RunControl() : m_queueContext(std::make_unique<QObject>()) {}

RunControl::~RunControl() = default;

RunControl &runControl()
{
    static RunControl idle;
    RunControl *installed = services().runControl;
    return installed ? *installed : idle;
}

bool RunControl::isBusy() const
{
    return runState().Working || m_stepMarked;
}

bool RunControl::runMarked(const Step &step)
{
    if (isBusy())
        return false;
    const StepMark mark(m_stepMarked);
    step();
    return true;
}

void RunControl::stopAuto()
{
    // Automatic mode can be switched on without a pipeline ("/auto", isauto, the tray); Stop always switches
    // it off again and gives the run buttons back. Nothing runs here, so there is nothing to abort, and no
    // stop request is left behind for a later transfer to trip over.
    if (!runState().AutoMode)
        return;
    runState().AutoMode = false;
    RunHost &host = runHost();
    host.enableRunButtons(runButtonsFor(false, runState().Working));
    host.clearProgress();
}

void RunControl::stopByHand()
{
    ++runState().StopClicks;
    stopAuto();
}

bool RunControl::runByHand(const Step &step)
{
    if (runMarked(step))
        return true;
    prompts().information(WorkingMessage);
    return false;
}

void RunControl::queueStep(const Step &step)
{
    m_stepMarked = true;
    QTimer::singleShot(0, m_queueContext.get(), [this, step] {
        // Marked since it was queued; the mark goes when the step has returned.
        const StepMark mark(m_stepMarked);
        step();
    });
}

bool RunControl::timerTick()
{
    bool queued = false;
    try {
        RunHost &host = runHost();
        host.showIdleSeconds(runState().IdleSeconds);
        ++runState().IdleSeconds;
        const Step step = tick();
        if (step && !m_stepMarked) {
            queueStep(step);
            queued = true;
        }
        if (!host.configWindowOpen())
            host.enableRunButtons(runButtonsFor(runState().AutoMode, isBusy()));
    } catch (const std::exception &error) {
        AddWorkLog(WorkView::Info, QStringLiteral("错误：") + QString::fromUtf8(error.what()),
                   LogColour::Red);
    }
    return queued;
}

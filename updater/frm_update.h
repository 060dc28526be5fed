#pragma once

#include "updater/session.h"
#include "updater/updateview.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTimer;

// The update window "OV更新": the change log of the pending versions, the progress of an update and its
// two buttons. It shows what its session tells it and forwards the buttons and closing to it.
class Tfrm_update : public QWidget, public ovrs::UpdateView
{
    Q_OBJECT

public:
    explicit Tfrm_update(ovrs::UpdaterContext &context, ovrs::SessionTimings timings = {},
                         QWidget *parent = nullptr);
    ~Tfrm_update() override;

    ovrs::UpdateSession &session() { return *m_session; }
    // Runs the check; the window shows while it runs.
    void startCheck();

    void AppendLogLine(const QString &text, quint32 colour) override;
    void ClearLog() override;
    void setMessage(const QString &text, quint32 colour) override;
    void setCounter(const QString &text, quint32 colour) override;
    void setProgress(int position) override;
    void setProgressPanelVisible(bool visible) override;
    void setUpdateButton(const ovrs::UpdateButton &button) override;
    void setCancelCaption(const QString &caption) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Runs a routine of the session; a close asked for meanwhile happens once it has returned.
    void run(const std::function<void()> &routine);

    QTextEdit *rlog = nullptr;
    QWidget *pan_pb = nullptr;
    QLabel *lab_pb = nullptr;
    QLabel *Lab_msg = nullptr;
    QProgressBar *PBar = nullptr;
    QPushButton *btn_update = nullptr;
    QPushButton *btn_cancel = nullptr;
    QTimer *Timer1 = nullptr;
    std::unique_ptr<ovrs::UpdateSession> m_session;
    bool m_closePending = false;
    bool m_placed = false;
};

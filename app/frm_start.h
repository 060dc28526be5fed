#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

class QLabel;
class SingleInstanceLock;

// The small start window: shows what start-up is doing while it checks the program folder and opens the
// databases.
class TFrm_start : public QWidget
{
    Q_OBJECT
public:
    explicit TFrm_start(QWidget *parent = nullptr);

    // Runs the start-up checks in order; true when the main window may be created. On a failing check the
    // panel and a message box say why. The single-instance lock is taken into lock and must be kept for the
    // life of the process.
    bool start(SingleInstanceLock &lock);
    // The same with the process's own lock, held until the process ends.
    bool start();
    // Waits what is left of the half second the window shows at least, counted from the start of start().
    void waitOutMinimumShowing();

    QString panelText() const;
    // The databases whose modes let others in and were made private by start(): the main window tells of
    // them once it shows the work record.
    QStringList widenedDatabases() const { return m_widenedDatabases; }
    // The database files that start() left as they were, being links or no plain regular files.
    QStringList databaseFilesLeftAlone() const { return m_databaseFilesLeftAlone; }

private:
    void setPanel(const QString &text);
    bool fail(const QString &panelText, const QString &boxText);
    bool checkFiles();

    QLabel *Panel1;
    QElapsedTimer m_shownFor;
    QStringList m_widenedDatabases;
    QStringList m_databaseFilesLeftAlone;
};

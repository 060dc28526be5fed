// STAND-IN for gui/frm_help.cpp, deleted when the help window is merged.
#include "windows/admin/showhelp_standin.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

void ShowHelp(const QString &title, const QString &text, QWidget *parentform)
{
    // One window serves all calls. The QPointer turns null once the closed window is deleted, so
    // the next call builds a new one instead of using a dangling pointer.
    static QPointer<QWidget> window;
    if (!window) {
        window = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
        window->setObjectName(QStringLiteral("TFrm_help"));
        window->setWindowTitle(QStringLiteral("Help"));
        window->setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(window);
        auto *head = new QLabel(window);
        head->setObjectName(QStringLiteral("headp"));
        auto *info = new QPlainTextEdit(window);
        info->setObjectName(QStringLiteral("info"));
        info->setReadOnly(true);
        layout->addWidget(head);
        layout->addWidget(info);
        window->resize(384, 262);
        // Only a newly built window is placed; one that is still open stays where the user moved
        // it.
        if (parentform)
            window->move(parentform->frameGeometry().topRight());
    }
    // Found by object name, because the local pointers exist only in the call that built the
    // window.
    window->findChild<QLabel *>(QStringLiteral("headp"))->setText(title);
    window->findChild<QPlainTextEdit *>(QStringLiteral("info"))->setPlainText(text);
    window->show();
    window->raise();
}

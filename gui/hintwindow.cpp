/*
 * Takes over tool tips for the whole application: a proxy style answers Qt's delay queries, and a
 * filter on the application object sees ToolTip events before the widgets do and shows their text
 * itself.
 */
#include "gui/hintwindow.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

void TOvHintWindow::install()
{
    QApplication::setStyle(new TOvHintStyle);
    qApp->installEventFilter(new TOvHintWindow(qApp));
}

QString TOvHintWindow::displayText(const QString &hint)
{
    if (!Qt::mightBeRichText(hint))
        return hint;
    // Plain text would show the entities literally, so the p element makes Qt decode them: "<b>"
    // is escaped, then shown as typed. The pre style keeps blanks and line breaks.
    return QStringLiteral("<p style='white-space:pre'>") + hint.toHtmlEscaped() + QStringLiteral("</p>");
}

bool TOvHintWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    const QString hint = widget->toolTip();
    if (hint.isEmpty())
        return false; // the parent's hint, if any, is asked next
    const auto *help = static_cast<QHelpEvent *>(event);
    // A positive duration of the widget wins; Qt's default of -1 gives HintHidePause.
    const int duration = widget->toolTipDuration() > 0 ? widget->toolTipDuration() : HintHidePause;
    QToolTip::showText(help->globalPos(), displayText(hint), widget, QRect(), duration);
    return true;
}

int TOvHintStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                            QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_ToolTip_WakeUpDelay:
        return TOvHintWindow::HintPause;
    case SH_ToolTip_FallAsleepDelay:
        return TOvHintWindow::HintShortPause;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

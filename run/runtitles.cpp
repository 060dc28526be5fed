/*
 * Builds the window and tray texts from one product title and one version text, so a change to
 * either reaches them all. The functions only return strings; showing them is the caller's task.
 */
#include "run/runtitles.h"

#include "version.h"

#include <QCoreApplication>
#include <QFileInfo>

QString productTitle()
{
    return QStringLiteral("Orvinta3");
}

QString productVersionText()
{
    return QStringLiteral("v") + QString::fromLatin1(OvProductVersion);
}

QString windowCaption()
{
    return productTitle() + u' ' + productVersionText();
}

TrayTexts startTrayTexts(const QString &programFileName)
{
    return {.hint = windowCaption() + u'\n' + programFileName,
            .balloonTitle = productTitle(),
            .balloonText = productVersionText(),
            .showBalloon = true};
}

QString programFileName()
{
    // Qt knows this path only once the QCoreApplication object exists.
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

PlanTitles planTitles(const QString &planName, const QString &programFileName)
{
    const QString crlf = QStringLiteral("\r\n");
    // A plan named "A" gives "A  -  Orvinta3"; the caption below adds a space and the version.
    const QString titled = planName + QStringLiteral("  -  ") + productTitle();
    return {
        .applicationTitle = titled,
        .windowCaption = titled + u' ' + productVersionText(),
        .tray = {.hint = productTitle() + crlf + programFileName + crlf + QStringLiteral("方案:") + planName,
                 .balloonTitle = productTitle(),
                 .balloonText = QStringLiteral("当前方案:") + planName,
                 .showBalloon = false}};
}

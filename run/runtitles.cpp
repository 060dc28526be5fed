#include "run/runtitles.h"

#include "version.h"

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

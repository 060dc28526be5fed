#pragma once

#include <QObject>
#include <QProxyStyle>

// The hints (tool tips) of every window of the program: they appear at once, stay 4 seconds, and show their
// text as it is, so an "&" or a "<" in a hint is never taken as markup.
class TOvHintWindow : public QObject
{
    Q_OBJECT
public:
    static constexpr int HintPause = 0;
    static constexpr int HintShortPause = 500;
    static constexpr int HintHidePause = 4000;

    using QObject::QObject;

    // Installs the hint timings and the hint display for the whole application.
    static void install();

    // The text as the hint shows it: plain text stays plain; text Qt would take for rich text is escaped.
    static QString displayText(const QString &hint);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The style hints behind the timings: no wait before a hint, the short pause between neighbouring hints.
class TOvHintStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};

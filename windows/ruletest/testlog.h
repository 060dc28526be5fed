#pragma once

#include <QRgb>
#include <QString>

// The rule tester's trace: coloured lines, one after another, written to a sink (the log window "信息窗" in
// the program, a recording sink in tests).

namespace TestColour {
constexpr QRgb Blue = 0x0000FF;
constexpr QRgb Black = 0x000000;
constexpr QRgb Green = 0x008000;
constexpr QRgb Teal = 0x008080;
constexpr QRgb Red = 0xFF0000;
constexpr QRgb Purple = 0x800080;
constexpr QRgb Maroon = 0x800000;
} // namespace TestColour

namespace TestLines {
// Between the entries of a list analysis.
inline const QString Hyphens = QString(33, u'-');
// After each stage (in green).
inline const QString End = QString(33, u'=') + QStringLiteral("\r\n");
} // namespace TestLines

class TestLogSink
{
public:
    virtual ~TestLogSink() = default;
    // One line of the trace. The tester writes only while its test is working; a sink that dispatches
    // events first (so the user can close it) checks Working again before it appends.
    virtual void line(const QString &text, QRgb colour) = 0;
    // A test begins: the trace of the last one goes (the log window closes).
    virtual void restart() = 0;
    // A test has ended: every line written shows.
    virtual void flush() {}
};

#pragma once

#include <QString>

// Every message box and question of the program goes through this interface: the program installs one that
// shows Qt boxes, tests install a recording fake, so no test ever waits on a modal box.
class Prompts
{
public:
    enum class Icon
    {
        None,
        Information,
        Warning,
        Error,
        Question
    };
    enum Button
    {
        Ok = 0x1,
        Cancel = 0x2,
        Yes = 0x4,
        No = 0x8
    };

    virtual ~Prompts() = default;

    // Shows a box with the given buttons (an or-ed set of Button) and returns the button chosen.
    virtual int show(Icon icon, const QString &caption, const QString &text, int buttons,
                     int defaultButton) = 0;

    void information(const QString &text, const QString &caption = QString());
    void warning(const QString &text, const QString &caption = QString());
    void error(const QString &text, const QString &caption = QString());
    bool question(const QString &text, const QString &caption = QString(), int defaultButton = Yes);
};

// The installed prompts; a silent one that answers every box with its default button until one is set.
Prompts &prompts();

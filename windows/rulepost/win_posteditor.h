#pragma once

#include "gui/tagtextdialog.h"

#include <optional>

// The value "确定" of the parameter editor accepted (lines joined by CR LF). The caller clears it before
// opening the editor and takes it when the editor closed with OK.
extern QString PostEditorResultText;

// The parameter editor ("编辑窗"): the value of one extra publishing parameter, free text with tags for data
// items, random picks, times and random strings, composed through the input dialog. "确定" accepts the text
// only when its tags are well formed (ParameterValueFault). Callers use EditParameterValue().
class Tfrm_posteditor : public TagTextDialog
{
    Q_OBJECT
public:
    explicit Tfrm_posteditor(QWidget *owner = nullptr);
    ~Tfrm_posteditor() override;

    // The window in its global reference, or nullptr.
    static Tfrm_posteditor *current();

private:
    void askForTag(int mode, const QString &prompt, const QString &help, const QString &kind);
    void btn_okClick() override;
};

// The caller's whole sequence (the "..." button of a value cell): clears PostEditorResultText, creates the
// editor into its global reference (owner: the calling window), puts the cell's text into the memo, shows
// it modally and frees it after exec() returned. Returns PostEditorResultText when the editor closed with
// OK, else nullopt: the cell stays as it was.
std::optional<QString> EditParameterValue(QWidget *owner, const QString &text);

#pragma once

#include "gui/tagtextdialog.h"

#include <QHash>

#include <optional>

class QGroupBox;
class QTimer;

// The text "确定" of the tag editor leaves for its caller (lines joined by CR LF). The caller clears it
// before opening the editor and reads it when the editor closed with OK.
extern QString EditorResultText;

// The tag editor ("编辑窗"): one rule text in a memo with a toolbar that inserts the tags of the rule
// language at the caret, asking for their values in the input dialog. Its modes (btn_init):
//   1 the find text of a cleaning rule: checked at "确定" (kind 1 of CheckTemplateMarkers)
//   2 the replacement of a cleaning rule: not checked
//   3 a list address with counters: starts as "http://", all selected, with a preview of the addresses
//     the counters give; checked at "确定" (kind 3)
// Callers use EditRuleText(); the window is for the tests and for EditRuleText.
class Tfrm_editor : public TagTextDialog
{
    Q_OBJECT
public:
    explicit Tfrm_editor(QWidget *owner = nullptr);
    ~Tfrm_editor() override;

    // The window in its global reference, or nullptr.
    static Tfrm_editor *current();
    // The mode set by the last btn_init; one for the whole program.
    static int editorMode();

    // Sets the mode and shows its buttons and header; any other flag changes nothing. Buttons shown by an
    // earlier use of the same window stay visible.
    void btn_init(int flag);

private:
    struct TagAsk;

    void buildToolbar();
    QAction *addButton(const char *name, const QString &caption, const QString &tooltip);
    void askForTag(const TagAsk &ask);
    void TB2Click();
    void TB9Click();
    void schedulePreview();
    void showPreview();
    void btn_okClick() override;

    QHash<QString, QAction *> m_buttons;
    QGroupBox *panview = nullptr;
    QPlainTextEdit *precontent = nullptr;
    QTimer *m_previewTimer = nullptr;
};

// The caller's whole sequence: clears EditorResultText, creates the editor into its global reference
// (owner: the calling window), sets the mode, puts the text into the memo (modes 1 and 2; mode 3 starts
// from "http://"), shows it modally and frees it after exec() returned. Returns EditorResultText when the
// editor closed with OK, else nullopt (the caller's text stays as it was).
//
//     if (const std::optional<QString> found = EditRuleText(this, 1, findText))
//         setFindText(*found);
std::optional<QString> EditRuleText(QWidget *owner, int mode, const QString &text = QString());

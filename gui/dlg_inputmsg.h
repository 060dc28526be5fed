#pragma once

#include "gui/inputresult.h"

#include <QDialog>
#include <QStringList>

#include <optional>

class ExitChecks;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class WideNumberEdit;

// The result of the input dialog: "确定" fills it by the mode, "取消" (or closing the dialog) clears it.
// A caller clears it before showing the dialog and reads it when the dialog closed with OK; a caller that
// asked for a secret (the lock password) clears it as soon as it has used it.
extern QString DialogResultText;

// The input dialog ("输入窗"): asks for one value in one of eight modes, from which the editors compose
// their tags (MarkerText) and the work console takes the lock password:
//   1 a line (masked for a password)  2 several lines  3 a step counter  4 a sub-loop counter
//   5 a time format  6 a count range  7 a pick from a list  8 a random string
// What each mode returns is InputDialogResult() of the fields. Callers use AskInput(), which keeps the
// order every caller follows; the dialog itself is for the tests and for AskInput.
class TInputDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TInputDlg(QWidget *owner = nullptr);
    ~TInputDlg() override;

    // The dialog in its global reference, or nullptr.
    static TInputDlg *current();

    // The mode of the next showing; one for the whole program, it stays until set again (any value other
    // than 2 to 8 shows mode 1).
    static void setDlgmodal(int aModal);
    static int dlgModal();

    // The prompt (ltip) and its help text: shown by the help icon, which is hidden without one.
    void setPrompt(const QString &prompt, const QString &help = QString());
    // Mode 1's line shows "*" for every character (the lock password).
    void setMasked(bool masked);
    // Mode 7's entries.
    void setListEntries(const QStringList &entries);

    // The fields as they stand (InputDialogResult turns them into the result of a mode).
    InputFields fields() const;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void buildPages();
    QWidget *buildStepPage();
    QWidget *buildTimePage();
    QWidget *buildRangePage();
    QWidget *buildRandomStringPage();
    void FormShow();
    void Btn_okClick();
    void btn_helpClick();

    QLabel *ltip = nullptr;
    QToolButton *btn_help = nullptr;
    QStackedWidget *pageinput = nullptr;
    QWidget *tsmsg = nullptr;
    QWidget *tsmult = nullptr;
    QWidget *tsstep = nullptr;
    QWidget *tstime = nullptr;
    QWidget *tsrange = nullptr;
    QWidget *tslist = nullptr;
    QWidget *tsrndstr = nullptr;
    QLineEdit *msg = nullptr;
    QPlainTextEdit *msgmult = nullptr;
    QCheckBox *Eloop = nullptr;
    QLineEdit *Estart = nullptr;
    QLineEdit *Eend = nullptr;
    WideNumberEdit *Estep = nullptr;
    QPlainTextEdit *msgtime = nullptr;
    WideNumberEdit *Emin = nullptr;
    WideNumberEdit *Emax = nullptr;
    QListWidget *msglist = nullptr;
    QPlainTextEdit *msgrndstr = nullptr;
    WideNumberEdit *itemws_slen = nullptr;
    WideNumberEdit *itemws_elen = nullptr;
    QPushButton *Btn_cancel = nullptr;
    QPushButton *Btn_ok = nullptr;
    ExitChecks *m_exitChecks = nullptr;
    QString m_help;
};

// What a caller asks the input dialog.
struct InputRequest
{
    int mode = 1;
    QString prompt{};      // the prompt line (ltip)
    QString help{};        // its help text, lines joined by CR LF; empty: no help icon
    bool masked = false;   // mode 1 as a password field
    QStringList entries{}; // mode 7's list
};

// The caller's whole sequence: creates the dialog into its global reference (owner: the asking window),
// clears DialogResultText, sets prompt, help, entries and mode, shows the dialog modally and frees it
// after exec() returned. Returns DialogResultText when it closed with OK, else nullopt.
//
//     const std::optional<QString> value =
//         AskInput(this, {.mode = 5, .prompt = QStringLiteral("请设置时间格式："), .help = TagHelp::time()});
//     if (value)
//         insertTag(MarkerText(*value, QStringLiteral("time")));
std::optional<QString> AskInput(QWidget *owner, const InputRequest &request);

// The counter fields' exit check: a field whose trimmed text is no 64-bit integer gets its last edit undone,
// then "1" when it is still none; returns "此处必须为数字" then, else an empty text.
QString repairIntegerField(QLineEdit *field);

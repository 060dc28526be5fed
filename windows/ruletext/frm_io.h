#pragma once

#include <QDialog>

#include <functional>

class QAction;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;

// The import and export window "导入导出": a rule, a cleaning group or a parameter list as text in the
// memo Mcontent, to copy or save ("文件" / "保存为..."), or pasted or opened ("打开...") to import. Its ten
// modes (IOModes) set the header, the button btn_IOdo ("关闭" or "导入") and which menu item is hidden.
// Files are read and written through FileChooser and engine/text/textfile.h: read by their byte-order mark,
// else as UTF-8 when valid, else as GBK; written in GBK when that loses nothing, else in UTF-8 with a
// byte-order mark, readable by the user only (rule texts carry passwords and cookies).
//
// What an import does is the caller's: the entry points in windows/ruletext/ruletextwindow.h set it and
// run the window modally.
class Tfrm_IO : public QDialog
{
    Q_OBJECT
public:
    // What "导入" does with the memo's text; true closes the window, false leaves it open (nothing was
    // imported, or a message said why).
    using Import = std::function<bool(const QString &text)>;

    explicit Tfrm_IO(QWidget *owner = nullptr);
    ~Tfrm_IO() override;

    // Sets the mode (header, button, hidden menu item) and puts content into the memo.
    void IOshow(int Action, const QString &content);
    // Sets the mode and leaves the memo as it is (empty in a new window).
    void IOshow2(int Action);
    void setImport(Import import) { m_import = std::move(import); }

    int mode() const { return m_mode; }

private:
    void setMode(int mode);
    void btn_IOdoClick();
    void N2Click();
    void N3Click();

    int m_mode = 0;
    Import m_import;
    QMenuBar *IOmenu = nullptr;
    QAction *N2 = nullptr;
    QAction *N3 = nullptr;
    QAction *N4 = nullptr;
    QLabel *headp = nullptr;
    QPlainTextEdit *Mcontent = nullptr;
    QPushButton *btn_IOdo = nullptr;
};

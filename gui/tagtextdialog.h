#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QVBoxLayout;

// The frame the tag editors share (the tag editor Tfrm_editor, the parameter editor Tfrm_posteditor): a
// white modal window with the data font, a toolbar of caption buttons that put tags into one memo, a
// header line, the memo `content` (no word wrap) and "确定" `btn_ok` / "取消" `btn_cancel`. Showing it
// focuses the memo. A subclass adds its buttons and decides what "确定" accepts (btn_okClick).
class TagTextDialog : public QDialog
{
    Q_OBJECT
public:
    // The text into the memo (CR LF or LF line breaks); the memo's text with its lines joined by CR LF.
    void setText(const QString &text);
    QString text() const;

protected:
    struct Names
    {
        const char *window;
        const char *toolbar;
        const char *header;
    };
    TagTextDialog(QWidget *owner, Names names, QSize size);

    // A hidden-or-shown caption button at the end of the toolbar; the button's object name is name, the
    // action's "act_" + name.
    QAction *addToolButton(const char *name, const QString &caption, const QString &tooltip);
    // A widget between the memo and the buttons.
    void addBelowMemo(QWidget *widget, int stretch);
    // The tag at the caret, replacing the selection; the whole text replaced by it. An empty tag changes
    // nothing. Both go through the memo's cursor, so the user can undo them.
    void insertAtCaret(const QString &tag);
    void replaceWholeText(const QString &tag);

    virtual void btn_okClick() = 0;
    void showEvent(QShowEvent *event) override;

    QToolBar *m_toolbar = nullptr;
    QLabel *m_header = nullptr;
    QPlainTextEdit *content = nullptr;
    QPushButton *btn_ok = nullptr;
    QPushButton *btn_cancel = nullptr;

private:
    QVBoxLayout *m_layout = nullptr;
};

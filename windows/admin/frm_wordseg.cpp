/*
 * Shows a modal dialog for choosing word classes and editing the user and blocked dictionaries.
 * The data lives in m_settings: it is loaded after the window appears, copied into the widgets,
 * and copied back before a save or an import. The import runs inside the click handler of Btn_do
 * and reports through the progress hooks set in the constructor. While it runs, that button and
 * any attempt to close only request a stop, and the window closes after the handler has finished.
 */
#include "windows/admin/frm_wordseg.h"

#include "engine/platform/runstate.h"
#include "gui/frm_help.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int ClientWidth = 834;
constexpr int ClientHeight = 563;
constexpr int BoxColumns = 7;
const QString HelpSecondLine = QStringLiteral("　　当词性勾选[用户自定义]后生效，以换行分隔词条；");

// The QPointer turns null by itself when the dialog is deleted, so current() then returns null and
// showSettings builds a new window.
QPointer<Tfrm_wordseg> &globalReference()
{
    static QPointer<Tfrm_wordseg> window;
    return window;
}

void setTextColour(QLabel *label, Qt::GlobalColor colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}
} // namespace

Tfrm_wordseg::Tfrm_wordseg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Tfrm_wordseg"));
    setWindowTitle(QStringLiteral("中文分词设置"));
    if (!iniOptions().DataFontName.isEmpty())
        setFont(QFont(iniOptions().DataFontName));
    setFixedSize(ClientWidth, ClientHeight);

    auto *layout = new QVBoxLayout(this);
    buildBoxes();
    layout->addWidget(cgwsattr);

    auto *memos = new QHBoxLayout;
    memos->addWidget(buildMemo(QStringLiteral("用户词库"), muserdict, QStringLiteral("imguserhelp"),
                               QStringLiteral("帮助：分词-用户词库"), QStringLiteral("用户自定义分词词库")),
                     1);
    memos->addWidget(buildMemo(QStringLiteral("禁用词库"), mbaddict, QStringLiteral("imgbadhelp"),
                               QStringLiteral("帮助：分词-禁用词库"), QStringLiteral("用户禁用分词词库")),
                     1);
    layout->addLayout(memos, 1);
    // The two editors exist only after buildMemo has set these pointers through its reference
    // parameter.
    muserdict->setObjectName(QStringLiteral("muserdict"));
    mbaddict->setObjectName(QStringLiteral("mbaddict"));

    auto *bottom = new QHBoxLayout;
    ltitle = new QLabel(QStringLiteral("用户词更新:"), this);
    ltitle->setObjectName(QStringLiteral("ltitle"));
    lwcount = new QLabel(this);
    lwcount->setObjectName(QStringLiteral("lwcount"));
    lmsg = new QLabel(this);
    lmsg->setObjectName(QStringLiteral("lmsg"));
    for (QLabel *label : {ltitle, lwcount, lmsg}) {
        label->hide();
        bottom->addWidget(label);
    }
    bottom->addStretch(1);
    Btn_ok = new QPushButton(QStringLiteral("保存设置"), this);
    Btn_ok->setObjectName(QStringLiteral("Btn_ok"));
    Btn_do = new QPushButton(QStringLiteral("更新用户词库"), this);
    Btn_do->setObjectName(QStringLiteral("Btn_do"));
    // Push buttons in a dialog are auto-default otherwise, and Enter could then trigger a save or
    // an import.
    Btn_ok->setAutoDefault(false);
    Btn_do->setAutoDefault(false);
    bottom->addWidget(Btn_ok);
    bottom->addWidget(Btn_do);
    layout->addLayout(bottom);

    connect(Btn_ok, &QPushButton::clicked, this, [this] { wordseg_End(); });
    connect(Btn_do, &QPushButton::clicked, this, &Tfrm_wordseg::Btn_doClick);

    // These hooks write to the three labels hidden above, which appear only once progress is
    // shown. The colour goes back to blue because an earlier error may have left it red.
    m_settings.progress.show = [this] {
        for (QLabel *label : {ltitle, lwcount, lmsg})
            label->show();
        lwcount->clear();
        lmsg->clear();
        setTextColour(lmsg, Qt::blue);
    };
    m_settings.progress.title = [this](const QString &text) { ltitle->setText(text); };
    m_settings.progress.count = [this](int count) { lwcount->setText(QString::number(count)); };
    m_settings.progress.message = [this](const QString &text, bool error) {
        setTextColour(lmsg, error ? Qt::red : Qt::blue);
        lmsg->setText(text);
    };
}

void Tfrm_wordseg::buildBoxes()
{
    cgwsattr = new QGroupBox(QStringLiteral("分词词性选择"), this);
    cgwsattr->setObjectName(QStringLiteral("cgwsattr"));
    auto *grid = new QGridLayout(cgwsattr);
    // The index i ties together WordSegBoxes(), m_boxes and m_settings.boxes, so all three must
    // keep the same order. With 7 columns, box 9 lands in row 1, column 2.
    for (int i = 0; i < WordSegBoxCount; ++i) {
        auto *box = new QCheckBox(WordSegBoxes().at(i).caption, cgwsattr);
        box->setObjectName(QStringLiteral("cgwsattr_%1").arg(i));
        grid->addWidget(box, i / BoxColumns, i % BoxColumns);
        m_boxes.append(box);
    }
}

QWidget *Tfrm_wordseg::buildMemo(const QString &caption, QPlainTextEdit *&memo, const QString &helpName,
                                 const QString &helpTitle, const QString &helpFirstLine)
{
    auto *panel = new QWidget(this);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(caption, panel));
    auto *help = new QToolButton(panel);
    help->setObjectName(helpName);
    help->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    help->setAutoRaise(true);
    help->setToolTip(helpTitle);
    head->addWidget(help);
    head->addStretch(1);
    layout->addLayout(head);
    memo = new QPlainTextEdit(panel);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(memo, 1);

    const QString text = helpFirstLine + QStringLiteral("\r\n") + HelpSecondLine;
    connect(help, &QToolButton::clicked, this, [this, helpTitle, text] { ShowHelp(helpTitle, text, this); });
    QPlainTextEdit *edited = memo;
    // The handler passes on its own editor, by which memoEdited tells the two dictionaries apart.
    connect(memo, &QPlainTextEdit::textChanged, this, [this, edited] { memoEdited(edited); });
    return panel;
}

Tfrm_wordseg *Tfrm_wordseg::current()
{
    return globalReference();
}

void Tfrm_wordseg::showSettings(QWidget *mainWindow)
{
    QPointer<Tfrm_wordseg> &window = globalReference();
    if (!window) {
        window = new Tfrm_wordseg(mainWindow);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Blocks until the dialog is closed; WA_DeleteOnClose then deletes it, so window must not be
    // used after this call.
    window->exec();
}

void Tfrm_wordseg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_activated)
        return;
    // The settings load once the window is on screen: a big dictionary takes a moment.
    QTimer::singleShot(0, this, [this] {
        // Paints the still empty window at once, since loading holds up the event loop.
        repaint();
        wordseg_Init();
        // Set only after loading, so that memoEdited ignores text changes up to this point.
        m_activated = true;
    });
}

void Tfrm_wordseg::wordseg_Init()
{
    m_settings.init();
    showSettingsInWindow();
}

void Tfrm_wordseg::showSettingsInWindow()
{
    // setPlainText emits textChanged; without this flag, filling the memos would mark them as
    // changed by the user.
    m_loading = true;
    for (int i = 0; i < WordSegBoxCount; ++i)
        m_boxes.at(i)->setChecked(m_settings.boxes.at(i));
    muserdict->setPlainText(m_settings.userMemo.text);
    mbaddict->setPlainText(m_settings.blockedMemo.text);
    // A file too large to show, or unreadable, is never saved over from an empty memo.
    muserdict->setReadOnly(m_settings.userMemo.readOnly);
    mbaddict->setReadOnly(m_settings.blockedMemo.readOnly);
    m_loading = false;
}

void Tfrm_wordseg::takeSettingsFromWindow()
{
    for (int i = 0; i < WordSegBoxCount; ++i)
        m_settings.boxes[i] = m_boxes.at(i)->isChecked();
    // Text is fetched only after a real edit. An untouched or read-only memo keeps the text that
    // was loaded, whose line ends toPlainText might not give back.
    if (m_settings.userMemo.changed)
        m_settings.userMemo.text = muserdict->toPlainText();
    if (m_settings.blockedMemo.changed)
        m_settings.blockedMemo.text = mbaddict->toPlainText();
}

void Tfrm_wordseg::memoEdited(QPlainTextEdit *memo)
{
    if (m_loading || !m_activated)
        return;
    DictionaryMemo &state = memo == muserdict ? m_settings.userMemo : m_settings.blockedMemo;
    if (state.readOnly)
        return;
    state.changed = true;
    // A successful import disables this button; the next edit makes it available again.
    Btn_do->setEnabled(true);
}

bool Tfrm_wordseg::wordseg_End()
{
    takeSettingsFromWindow();
    return m_settings.end();
}

// Called in pairs around the import. Btn_do is left out because it serves as the stop button
// meanwhile. Each memo's own readOnly flag is combined with updating, so a memo that was locked on
// loading stays locked when the import ends.
void Tfrm_wordseg::setUpdating(bool updating)
{
    // While the words are imported nothing else may change what is being imported or saved.
    Btn_ok->setEnabled(!updating);
    cgwsattr->setEnabled(!updating);
    muserdict->setReadOnly(updating || m_settings.userMemo.readOnly);
    mbaddict->setReadOnly(updating || m_settings.blockedMemo.readOnly);
}

bool Tfrm_wordseg::updateuserdict()
{
    // Taken first, so that the import works with what the window shows now.
    takeSettingsFromWindow();
    setUpdating(true);
    const bool done = m_settings.updateUserDictionary();
    setUpdating(false);
    return done;
}

void Tfrm_wordseg::Btn_doClick()
{
    // A click during the import enters this handler a second time. It only asks for a stop; the
    // first call is still running and resets the button once updateuserdict returns.
    if (m_settings.isUpdating()) {
        m_settings.requestStop();
        return;
    }
    Btn_do->setText(QStringLiteral("停止更新"));
    const bool done = updateuserdict();
    // After a false result the button stays enabled for another try.
    Btn_do->setEnabled(!done);
    Btn_do->setText(QStringLiteral("更新词库"));
    // Carries out a close that was put off during the import, now that isUpdating no longer has to
    // hold it back.
    if (m_closeAfterUpdate)
        close();
}

void Tfrm_wordseg::closeEvent(QCloseEvent *event)
{
    // The update runs inside this window's click handler: the window goes only after it has returned.
    if (m_settings.isUpdating()) {
        m_settings.requestStop();
        m_closeAfterUpdate = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape arrives here without a close event, so the same delay is needed as in closeEvent.
// Returning without calling QDialog::reject keeps the dialog open. Neither way of closing calls
// wordseg_End, so closing does not save by itself.
void Tfrm_wordseg::reject()
{
    if (m_settings.isUpdating()) {
        m_settings.requestStop();
        m_closeAfterUpdate = true;
        return;
    }
    QDialog::reject();
}

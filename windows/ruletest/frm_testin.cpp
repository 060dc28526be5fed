/*
 * Gets the text a rule test works on, typed, pasted or fetched from an address by the callback in
 * the request. AskTestInput() opens the window, has setRequest() fill it and copies the content
 * out on acceptance, before the window is freed. The address box is a multi-line widget held to
 * one trimmed line, cut when it loses focus and again before a fetch. Closing passes through
 * done(), which also ends a fetch still waiting.
 */
#include "windows/ruletest/frm_testin.h"

#include "engine/net/xclhttp.h"
#include "engine/platform/runstate.h"
#include "gui/editorwindows.h"
#include "windows/pagekit.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr QSize MinimumSize(400, 300);
constexpr QSize InitialSize(640, 480);
} // namespace

Tfrm_TestIn::Tfrm_TestIn(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Tfrm_TestIn"));
    setWindowTitle(QStringLiteral("规则测试"));
    setMinimumSize(MinimumSize);
    applyDataFont(this);

    headp = PageKit::headerPanel(this);

    purl = new QGroupBox(QStringLiteral("网址栏"), this);
    purl->setObjectName(QStringLiteral("purl"));
    mlink = new QPlainTextEdit(purl);
    mlink->setObjectName(QStringLiteral("mlink"));
    mlink->setToolTip(QStringLiteral("请在本栏输入网址"));
    // These settings make the memo look and behave like a one-line field, but a paste can still
    // bring in line breaks, hence keepFirstLine().
    mlink->setLineWrapMode(QPlainTextEdit::NoWrap);
    mlink->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mlink->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mlink->setTabChangesFocus(true);
    mlink->setFixedHeight(mlink->fontMetrics().lineSpacing() + 12);
    // The memo would take Enter as a line break and has no signal for losing focus, so both are
    // caught in eventFilter().
    mlink->installEventFilter(this);
    btn_get = new QPushButton(QStringLiteral("采集源代码"), purl);
    btn_get->setObjectName(QStringLiteral("btn_get"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter pressed elsewhere
    // could then start a fetch.
    btn_get->setAutoDefault(false);
    auto *urlRow = new QHBoxLayout(purl);
    urlRow->addWidget(mlink, 1);
    urlRow->addWidget(btn_get);

    contentBox = new QGroupBox(QStringLiteral("内容栏"), this);
    Mcontent = new QPlainTextEdit(contentBox);
    Mcontent->setObjectName(QStringLiteral("Mcontent"));
    Mcontent->setToolTip(QStringLiteral("请在本栏键入或粘贴所需内容"));
    Mcontent->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *contentLayout = new QVBoxLayout(contentBox);
    contentLayout->addWidget(Mcontent);

    btn_Indo = new QPushButton(QStringLiteral("测试"), this);
    btn_Indo->setObjectName(QStringLiteral("btn_Indo"));
    btn_incancel = new QPushButton(QStringLiteral("取消"), this);
    btn_incancel->setObjectName(QStringLiteral("btn_incancel"));
    for (QPushButton *button : {btn_Indo, btn_incancel})
        button->setAutoDefault(false); // Enter in the content box is a line break

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(headp);
    layout->addWidget(purl);
    layout->addWidget(contentBox, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_Indo);
    buttons->addWidget(btn_incancel);
    layout->addLayout(buttons);
    resize(InitialSize);

    connect(btn_get, &QPushButton::clicked, this, &Tfrm_TestIn::btn_getClick);
    connect(btn_Indo, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_incancel, &QPushButton::clicked, this, &QDialog::reject);
}

Tfrm_TestIn::~Tfrm_TestIn() = default;

void Tfrm_TestIn::setRequest(const TestInputRequest &request)
{
    // Kept as a copy because the fetch callback is needed later, on each click.
    m_request = request;
    headp->setText(request.prompt);
    purl->setVisible(request.urlBar);
    mlink->setPlainText(request.url);
    Mcontent->setPlainText(request.content);
}

QString Tfrm_TestIn::content() const
{
    return Mcontent->toPlainText();
}

bool Tfrm_TestIn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mlink) {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Qt reports the main key as Key_Return and the keypad's as Key_Enter.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                btn_getClick();
                // Consumes the key press, so no line break gets into the address.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Falls through to the base class, so the memo still handles the focus change itself.
            keepFirstLine();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrm_TestIn::keepFirstLine()
{
    const QString text = mlink->toPlainText();
    // "a.htm " followed by a second line "b.htm" becomes "a.htm"; a text that starts with a line
    // break becomes empty, and then nothing is fetched.
    const QString first = text.section(u'\n', 0, 0).trimmed();
    // Setting the text resets the caret and the undo history, so an address already in order is
    // left alone.
    if (first != text)
        mlink->setPlainText(first);
}

void Tfrm_TestIn::btn_getClick()
{
    keepFirstLine();
    const QString url = mlink->toPlainText();
    // Enter reaches this method even while the button is disabled, so m_fetching is what stops a
    // second fetch from starting inside the first.
    if (url.isEmpty() || m_fetching || !m_request.fetch)
        return;
    m_fetching = true;
    btn_get->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Events are dispatched during this call, so the user may close the dialog before it returns;
    // the lines below then still run on the closed window.
    const QString page = m_request.fetch(url);
    QApplication::restoreOverrideCursor();
    m_fetching = false;
    btn_get->setEnabled(true);
    // Replaces whatever the box held, so a fetch that brings back no text empties it.
    Mcontent->setPlainText(page);
}

// accept(), reject() and the close box all end up here in QDialog, so one override covers every
// way of closing.
void Tfrm_TestIn::done(int result)
{
    // A fetch still running (events are dispatched while it waits) is aborted; the window closes once its
    // handler has returned. The stop request lasts until the test ends or takes it back.
    runState().StopRequested = true;
    // The stop request is already set at this point, so code that resumes after the abort finds
    // it.
    AbortHttp();
    QDialog::done(result);
}

std::optional<QString> AskTestInput(const TestInputRequest &request)
{
    QString content;
    const int result = execModalWindow(globalWindow<Tfrm_TestIn>(), nullptr, [&](Tfrm_TestIn &window) {
        window.setRequest(request);
        // The signal comes while the window still exists. The local string can be captured by
        // reference because the modal call returns before it goes out of scope.
        QObject::connect(&window, &QDialog::accepted, &window,
                         [&window, &content] { content = window.content(); });
    });
    if (result != QDialog::Accepted)
        return std::nullopt;
    // May be empty: accepting an empty box is an answer, unlike the nullopt of a cancel.
    return content;
}

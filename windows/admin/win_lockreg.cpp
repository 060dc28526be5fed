/*
 * Builds one of two panels on construction, chosen by DataConfig.islock: the two password fields,
 * or a text with a close button. In the password panel an event filter on both fields and the OK
 * button drops typed characters the password may not hold and turns Return into OK. btn_regClick
 * hands both texts to LockRegistration and closes the dialog once a password was stored or
 * removed. In the locked panel the fields stay null, so btn_regClick must not be called there.
 */
#include "windows/admin/win_lockreg.h"

#include "engine/data/settings.h"
#include "gui/editorwindows.h"
#include "windows/admin/lockregistration.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// An empty text is accepted, because all_of is true for an empty range; the input method branch of
// eventFilter relies on this.
bool acceptedText(const QString &text)
{
    return std::all_of(text.begin(), text.end(), LockRegistration::isAcceptedCharacter);
}
} // namespace

Tfrm_lockreg::Tfrm_lockreg(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Tfrm_lockreg"));
    setWindowTitle(QStringLiteral("锁定设置"));
    applyDataFont(this);
    if (DataConfig.islock)
        buildLockedPanel();
    else
        buildPasswordPanel();
    // Comes after the panel is built, since the size hint depends on its layout. The width is at
    // least 320 pixels.
    setFixedSize(qMax(sizeHint().width(), 320), sizeHint().height());
}

void Tfrm_lockreg::buildPasswordPanel()
{
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(QStringLiteral("在此设置锁定密码，用于解锁配置窗口"), this);
    heading->setObjectName(QStringLiteral("lheading"));
    setTextColour(heading, QColor(0, 77, 153));
    layout->addWidget(heading);

    auto *form = new QFormLayout;
    const auto passwordEdit = [this](const char *name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(LockRegistration::MaxLength);
        edit->installEventFilter(this);
        return edit;
    };
    Epwd1 = passwordEdit("Epwd1");
    Epwd1->setToolTip(QStringLiteral("填写您的锁定密码"));
    Epwd2 = passwordEdit("Epwd2");
    form->addRow(QStringLiteral("新密码:"), Epwd1);
    form->addRow(QStringLiteral("重复密码:"), Epwd2);
    layout->addLayout(form);
    auto *note = new QLabel(QStringLiteral("(1-15位数字或字母)"), this);
    note->setObjectName(QStringLiteral("lnote"));
    setTextColour(note, Qt::gray);
    layout->addWidget(note);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btn_reg = new QPushButton(QStringLiteral("确定"), this);
    btn_reg->setObjectName(QStringLiteral("btn_reg"));
    btn_reg->installEventFilter(this);
    btn_close = new QPushButton(QStringLiteral("取消"), this);
    btn_close->setObjectName(QStringLiteral("btn_close"));
    for (QPushButton *button : {btn_reg, btn_close}) {
        // An auto-default button would be pressed by QDialog on Return; here the event filter
        // answers that key.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(btn_reg, &QPushButton::clicked, this, &Tfrm_lockreg::btn_regClick);
    connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrm_lockreg::buildLockedPanel()
{
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(
        QStringLiteral("配置窗口已经锁定。\n请先在配置菜单中输入锁定密码解锁，再修改锁定密码。"), this);
    text->setObjectName(QStringLiteral("llocked"));
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btn_close = new QPushButton(QStringLiteral("关闭"), this);
    btn_close->setObjectName(QStringLiteral("btn_close"));
    buttons->addWidget(btn_close);
    layout->addLayout(buttons);
    connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);
}

bool Tfrm_lockreg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            btn_regClick();
            // Consumed, so that the dialog does not handle the same Return a second time.
            return true;
        }
        // Keys that type nothing (Backspace, Escape, Tab, the cursor keys) and shortcuts pass; a typed
        // character passes only when the password may hold it.
        const QString text = key->text();
        // Backspace carries a control character, which is not printable, so types is false and the
        // key passes. A plain letter makes it true and is then tested against the accepted
        // characters.
        const bool types = !text.isEmpty() && text.at(0).isPrint() &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (types && !acceptedText(text))
            return true;
    } else if (event->type() == QEvent::InputMethod) {
        // Input methods deliver text without key presses, so their commits are tested here. One
        // character that is not accepted refuses the whole commit.
        auto *input = static_cast<QInputMethodEvent *>(event);
        if (!acceptedText(input->commitString())) {
            // The empty event ends the composition, so no half-entered text stays in the field. It
            // comes through this filter again, where its empty commit string is accepted and lets
            // it reach the field.
            QInputMethodEvent empty;
            QApplication::sendEvent(watched, &empty);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrm_lockreg::btn_regClick()
{
    // Deriving the stored form takes about half a second.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const LockRegistration::Outcome outcome =
        LockRegistration::registerPassword(Epwd1->text(), Epwd2->text());
    // Override cursors are stacked, so the one set above needs exactly one restore, before the
    // dialog closes or waits for another try.
    QApplication::restoreOverrideCursor();
    // Any other outcome leaves the dialog open with both fields as typed.
    if (outcome == LockRegistration::Outcome::Stored || outcome == LockRegistration::Outcome::Removed)
        accept();
}

void Tfrm_lockreg::showLockSettings(QWidget *mainWindow)
{
    // The setup step is empty because the constructor has already built the whole window.
    execModalWindow(globalWindow<Tfrm_lockreg>(), mainWindow, [](Tfrm_lockreg &) {});
}

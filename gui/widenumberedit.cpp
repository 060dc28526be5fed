/*
 * Keeps a whole number as text in a line edit. The validator screens each edit, repaired turns the
 * text into a number of the range, and m_edited decides whether number() returns the stored value
 * or the one derived from the text. Typing and setValue set that flag, setNumber clears it. Apart
 * from this class, an event filter restricts the keys of ordinary line edits to digits and dots.
 */
#include "gui/widenumberedit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QValidator>

#include <algorithm>

namespace {
// The sign does not count: -120 has 3 digits.
int digitCount(qint64 number)
{
    // Counted on the text: the magnitude of the smallest 64-bit number does not fit into 64 bits.
    QString text = QString::number(number);
    if (text.startsWith(u'-'))
        text.remove(0, 1);
    return int(text.size());
}

// Fails on text that is no number and on one beyond 64 bits; *number is then 0.
bool parseNumber(const QString &text, qint64 *number)
{
    bool ok = false;
    *number = text.toLongLong(&ok, 10);
    return ok;
}

// Refuses what can never become a number of the range; leaves the rest to the repair on leaving.
class WideNumberValidator : public QValidator
{
public:
    WideNumberValidator(const WideNumberEdit::Range &range, const WideNumberEdit *edit)
        : QValidator(const_cast<WideNumberEdit *>(edit)), m_range(range), m_edit(edit)
    {
    }

    State validate(QString &input, int &) const override
    {
        if (input.isEmpty() || (input == u"-" && m_range.minimum < 0))
            return Intermediate;
        const bool negative = input.startsWith(u'-');
        if (negative && m_range.minimum >= 0)
            return Invalid;
        const QStringView digits = QStringView(input).mid(negative ? 1 : 0);
        // The test against 0x80 is needed because isDigit also accepts the digits of other
        // scripts. Spaces are refused here too, though toLongLong would skip them around the
        // number.
        if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(),
                                             [](QChar c) { return c.isDigit() && c.unicode() < 0x80; }))
            return Invalid;
        // Both bounds count, since the lower one can be the longer: -1000 to 10 allows 4 digits.
        // Leading zeros use up digits as well.
        const int widest = std::max(digitCount(m_range.minimum), digitCount(m_range.maximum));
        qint64 number = 0;
        if (digits.size() > widest || !parseNumber(input, &number))
            return Invalid;
        // Out of range is only Intermediate, so that typing can pass through it: in a range of 10
        // to 500 the "5" must be allowed on the way to "50".
        return number >= m_range.minimum && number <= m_range.maximum ? Acceptable : Intermediate;
    }

    void fixup(QString &input) const override
    {
        // A stored text nobody edited stays as it is.
        if (m_edit->isEdited())
            input = WideNumberEdit::repaired(input, m_range);
    }

private:
    WideNumberEdit::Range m_range;
    const WideNumberEdit *m_edit;
};
} // namespace

WideNumberEdit::WideNumberEdit(Range range, QWidget *parent) : QLineEdit(parent), m_range(range)
{
    // The edit is the validator's parent and deletes it; the validator works on its own copy of
    // the range.
    setValidator(new WideNumberValidator(m_range, this));
    setText(QString::number(m_range.blank));
    connect(this, &QLineEdit::textEdited, this, [this] { m_edited = true; });
}

QString WideNumberEdit::repaired(const QString &text, const Range &range)
{
    qint64 number = 0;
    // A number too large for 64 bits fails to parse and so gives the blank value, not the nearer
    // bound. With a range of 1 to 500 and blank 1, "900" becomes 500 and "" becomes 1.
    if (text.trimmed().isEmpty() || !parseNumber(text.trimmed(), &number))
        return QString::number(range.blank);
    return QString::number(std::clamp(number, range.minimum, range.maximum));
}

qint64 WideNumberEdit::value() const
{
    qint64 number = 0;
    parseNumber(repaired(text(), m_range), &number);
    return number;
}

void WideNumberEdit::setValue(qint64 value)
{
    // setText does not emit textEdited, so the flag is set by hand; otherwise number() would still
    // return the old stored value.
    m_edited = true;
    setText(QString::number(std::clamp(value, m_range.minimum, m_range.maximum)));
}

QVariant WideNumberEdit::number() const
{
    // Before the first setNumber there is nothing stored, and the text counts even if unedited.
    if (!m_edited && m_hasStored)
        return m_stored;
    return value();
}

void WideNumberEdit::setNumber(const QVariant &stored)
{
    m_stored = stored;
    m_hasStored = true;
    setText(stored.isNull() ? QString() : stored.toString());
    m_edited = false;
}

void WideNumberEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        // Stepping starts from the repaired number: "900" in a range of 1 to 500 goes down to 499.
        // Comparing with the bound before adding also keeps the step from overflowing at the
        // 64-bit limits.
        const qint64 current = value();
        if (event->key() == Qt::Key_Up && current < m_range.maximum)
            setValue(current + 1);
        else if (event->key() == Qt::Key_Down && current > m_range.minimum)
            setValue(current - 1);
        selectAll();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

namespace {
bool isNumberCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || c == u'.';
}

bool onlyNumberCharacters(const QString &text)
{
    // True for an empty text, which lets an input method event without committed text through.
    return std::all_of(text.begin(), text.end(), isNumberCharacter);
}

class NumberKeyFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const QString text = key->text();
            const bool shortcut =
                key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            // Cursor keys carry no text, while Backspace, Tab, Enter and Escape carry a control
            // character, and Delete may carry 0x7f.
            const bool control =
                text.isEmpty() || text.at(0).unicode() < u' ' || text.at(0).unicode() == 0x7f;
            if (!shortcut && !control && !onlyNumberCharacters(text))
                return true;
        } else if (event->type() == QEvent::InputMethod) {
            auto *input = static_cast<QInputMethodEvent *>(event);
            // One wrong character drops the whole committed text: "12a" leaves nothing in the
            // field.
            if (!onlyNumberCharacters(input->commitString())) {
                input->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void acceptNumberKeysOnly(QLineEdit *field)
{
    // The field owns the filter, so it lasts as long as the field does.
    field->installEventFilter(new NumberKeyFilter(field));
}

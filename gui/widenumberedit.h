#pragma once

#include <QLineEdit>
#include <QVariant>

// An edit for whole numbers up to 64 bits (page steps of 15 digits, length limits of 10 digits, counts):
// QSpinBox holds only 32 bits and rewrites what it shows, so these fields are text with a validator.
//
// - Typing is checked against the range: a key that makes the text no number, or longer in digits than the
//   range allows, is refused (there is no maxLength: it would cut a longer stored text). A number outside
//   the range, or a blank field, is put right when the user leaves the field: blank becomes the blank
//   value ("blank means N"), too small or too large the nearer bound. Up and Down step the number by one
//   within the range, as the arrows of a spin edit do.
// - With QDataWidgetMapper the edit binds through its user property `number`, so the default delegate
//   needs nothing more (mapper->addMapping(edit, column)). The stored value is shown as it is and, as long
//   as the user has not edited the field, written back unchanged, even when it lies outside the range or
//   is no number at all: loading and saving a row never changes a value nobody touched.
//
//     auto *step = new WideNumberEdit({.minimum = 1, .maximum = 999999999999999, .blank = 1}, page);
//     step->setObjectName(QStringLiteral("subpagestep"));
//     mapper->addMapping(step, stepColumn);
class WideNumberEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QVariant number READ number WRITE setNumber USER true)
public:
    struct Range
    {
        qint64 minimum = 0;
        qint64 maximum = 0;
        qint64 blank = 0; // what a blank field stands for
    };

    explicit WideNumberEdit(Range range, QWidget *parent = nullptr);

    Range range() const { return m_range; }
    // The number the field stands for: blank gives the blank value, a number outside the range the
    // nearer bound; text that is no number gives the blank value.
    qint64 value() const;
    // Shows the number as typed by the user would (the field counts as edited).
    void setValue(qint64 value);

    // The mapper's side: the stored value while the field is unedited since setNumber, else value().
    QVariant number() const;
    // Shows a stored value as it is (a number, a text, or empty for NULL); the field counts as unedited.
    void setNumber(const QVariant &stored);
    bool isEdited() const { return m_edited; }

    // The repair made when the user leaves the field: blank → the blank value, out of range → the bound.
    static QString repaired(const QString &text, const Range &range);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Range m_range;
    QVariant m_stored;
    bool m_hasStored = false;
    bool m_edited = false;
};

// Number fields kept as text (counter starts and ends, page numbers whose zero padding counts): typed keys
// other than the digits "0"-"9" and "." are dropped, and so is text from an input method. Backspace,
// Enter, Escape, Tab, the cursor keys and shortcuts such as Ctrl+V work as usual, so a pasted text still
// reaches the field; an exit check (ExitChecks) judges it.
void acceptNumberKeysOnly(QLineEdit *field);

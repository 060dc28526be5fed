/*
 * Carries values between a mapper's row and its widgets and decides at submit time which of them
 * go back. Each load records the value the widget then shows as a dynamic property on it, and
 * setModelData() returns early while the widget still holds that value. Memos take their own
 * branch because their line breaks need converting; other editors go through their user property.
 * The two widgets at the end supply such a property, so the delegate needs no special case for
 * them.
 */
#include "gui/rowfields.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QDataWidgetMapper>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace {
// What the last load showed in a field, kept on the field.
const char *const ShownProperty = "_ov_shown";

QMetaProperty userProperty(const QWidget *editor)
{
    return editor->metaObject()->userProperty();
}

// A null and a non-null value differ even when both read as "", so NULL and an empty text stay
// apart. Otherwise equal text is enough: a number 1 and a text "1" are the same.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() != b.isNull())
        return false;
    return a == b || a.toString() == b.toString();
}
} // namespace

RowFieldDelegate::RowFieldDelegate(QDataWidgetMapper *mapper) : QStyledItemDelegate(mapper)
{
    mapper->setItemDelegate(this);
}

QString RowFieldDelegate::storedText(const QString &memoText)
{
    // Expects lone LF breaks, as toPlainText() gives them; a CR LF passed in would come out as CR
    // CR LF.
    return QString(memoText).replace(u'\n', QStringLiteral("\r\n"));
}

QString RowFieldDelegate::shownText(const QString &stored)
{
    // CR LF must be replaced before the lone CR: the other way round "a\r\nb" would show an empty
    // line between a and b.
    return QString(stored).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

QVariant RowFieldDelegate::fieldValue(const QWidget *editor)
{
    if (const auto *memo = qobject_cast<const QPlainTextEdit *>(editor))
        return memo->toPlainText();
    const QMetaProperty property = userProperty(editor);
    return property.isValid() ? property.read(editor) : QVariant();
}

void RowFieldDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // A count instead of a flag, so a load inside another load does not end the populating state
    // early.
    ++m_populating;
    if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
        const QString shown = shownText(index.data(Qt::EditRole).toString());
        // Setting a memo's text costs a layout and drops its undo history; an unchanged one keeps both.
        if (memo->toPlainText() != shown)
            memo->setPlainText(shown);
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
    // Read back from the widget, not from the model: a spin box limited to 99 shows 99 for a
    // stored 500, and that must still compare as untouched.
    editor->setProperty(ShownProperty, fieldValue(editor));
    --m_populating;
}

bool RowFieldDelegate::isChanged(const QWidget *editor) const
{
    return !sameValue(fieldValue(editor), editor->property(ShownProperty));
}

void RowFieldDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    if (!isChanged(editor))
        return;
    if (const auto *memo = qobject_cast<const QPlainTextEdit *>(editor)) {
        model->setData(index, storedText(memo->toPlainText()), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void RowFieldDelegate::setFieldValue(QWidget *editor, const QVariant &value)
{
    if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
        if (memo->toPlainText() != value.toString())
            memo->setPlainText(value.toString());
    } else if (const QMetaProperty property = userProperty(editor); property.isValid()) {
        property.write(editor, value);
    }
}

void RowFieldDelegate::restoreField(QWidget *editor) const
{
    const QVariant shown = editor->property(ShownProperty);
    // Setting an invalid value removes a dynamic property, so a field whose last load gave none is
    // left alone, like one never loaded.
    if (!shown.isValid())
        return;
    Populating restoring(*this);
    setFieldValue(editor, shown);
}

void RowFieldDelegate::clearField(QWidget *editor) const
{
    ++m_populating;
    if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
        memo->clear();
    } else if (const QMetaProperty property = userProperty(editor); property.isValid()) {
        // The type's empty value: "" for a text, false for a check, a null value for a QVariant property.
        const QMetaType type = property.metaType();
        property.write(editor, type.id() == QMetaType::QVariant ? QVariant() : QVariant(type));
    }
    // The emptied state becomes the new reference, so a later submit finds nothing to write.
    editor->setProperty(ShownProperty, fieldValue(editor));
    --m_populating;
}

RadioGroupField::RadioGroupField(const QString &title, const QList<Choice> &choices, QWidget *parent,
                                 Qt::Orientation orientation)
    : QGroupBox(title, parent), m_choices(choices), m_buttons(new QButtonGroup(this))
{
    QBoxLayout *layout = orientation == Qt::Vertical ? static_cast<QBoxLayout *>(new QVBoxLayout(this))
                                                     : new QHBoxLayout(this);
    for (int i = 0; i < choices.size(); ++i) {
        auto *button = new QRadioButton(choices.at(i).caption, this);
        // The button's id is its position in the choices; value() and setIndex() depend on that.
        m_buttons->addButton(button, i);
        layout->addWidget(button);
    }
    if (orientation == Qt::Horizontal)
        layout->addStretch(1);
    // setChecked() does not raise idClicked, so setValue() and setIndex() emit no userChanged.
    connect(m_buttons, &QButtonGroup::idClicked, this, [this] {
        m_unmatched = QVariant();
        emit userChanged();
    });
}

QVariant RadioGroupField::value() const
{
    const int checked = index();
    return checked >= 0 ? m_choices.at(checked).value : m_unmatched;
}

void RadioGroupField::setValue(const QVariant &value)
{
    for (int i = 0; i < m_choices.size(); ++i) {
        // With choices 0 and 1, a stored 7 checks no button and value() still returns 7; a null
        // matches no button either.
        if (!value.isNull() && sameValue(m_choices.at(i).value, value)) {
            setIndex(i);
            return;
        }
    }
    // setIndex() clears m_unmatched, so the value has to be kept after this call, not before.
    setIndex(-1);
    m_unmatched = value;
}

int RadioGroupField::index() const
{
    return m_buttons->checkedId();
}

void RadioGroupField::setIndex(int index)
{
    m_unmatched = QVariant();
    if (QAbstractButton *button = m_buttons->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; none is checked only with exclusivity off for a moment.
    m_buttons->setExclusive(false);
    for (QAbstractButton *each : m_buttons->buttons())
        each->setChecked(false);
    m_buttons->setExclusive(true);
}

QRadioButton *RadioGroupField::button(int index) const
{
    return qobject_cast<QRadioButton *>(m_buttons->button(index));
}

HiddenTextField::HiddenTextField(QWidget *parent) : QWidget(parent)
{
    hide();
}

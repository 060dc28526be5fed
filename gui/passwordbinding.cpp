/*
 * Sits between a row mapper and its password fields, decrypting on load and encrypting on save.
 * Loading resets a field's state, the user's edits mark it touched, prepareSubmit() works out the
 * values of all fields, and setModelData() then writes them when the mapper submits. Widgets that
 * were not added as passwords go to the base delegate.
 */
#include "gui/passwordbinding.h"

#include "engine/data/secretstore.h"
#include "engine/platform/prompts.h"

#include <QDataWidgetMapper>
#include <QLineEdit>
#include <QPlainTextEdit>

PasswordBinding::PasswordBinding(QDataWidgetMapper *mapper) : RowFieldDelegate(mapper), m_mapper(mapper) {}

void PasswordBinding::addPassword(QLineEdit *edit, int column)
{
    addField(edit, column);
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { fieldEdited(edit); });
}

void PasswordBinding::addPassword(QPlainTextEdit *memo, int column)
{
    addField(memo, column);
    connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] { fieldEdited(memo); });
}

// An edit also drops the prepared value, so text typed after prepareSubmit() is not lost to an
// outdated one.
void PasswordBinding::fieldEdited(const QWidget *widget)
{
    // Loading a row changes the text too; only the user's changes touch the field.
    if (Field *f = field(widget); f && !m_loading) {
        f->touched = true;
        f->prepared.reset();
    }
}

// The field is listed before the mapper knows the widget, so a load finds it and does not fall
// through to the base delegate, which would show the stored text.
void PasswordBinding::addField(QWidget *widget, int column)
{
    m_fields.append(Field{widget, QString(), false, std::nullopt});
    m_mapper->addMapping(widget, column);
}

// Null means the widget is no password field. The pointer leads into m_fields and holds only until
// another field is added.
PasswordBinding::Field *PasswordBinding::field(const QWidget *widget) const
{
    for (Field &f : m_fields)
        if (f.widget == widget)
            return &f;
    return nullptr;
}

bool PasswordBinding::isTouched(const QWidget *widget) const
{
    const Field *f = field(widget);
    return f && f->touched;
}

QString PasswordBinding::fieldText(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    // The memo uses LF inside; setFieldText() does the reverse, so loading and saving keep CR LF
    // in the row.
    if (const auto *memo = qobject_cast<const QPlainTextEdit *>(widget))
        return memo->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    return QString();
}

void PasswordBinding::setFieldText(QWidget *widget, const QString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->setText(text);
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(widget))
        memo->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void PasswordBinding::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    Field *f = field(editor);
    if (!f) {
        RowFieldDelegate::setEditorData(editor, index);
        return;
    }
    f->stored = index.data(Qt::EditRole).toString();
    f->touched = false;
    f->prepared.reset();
    Populating loading(*this);
    // Setting the text emits textChanged at once. Without this flag the load would count as an
    // edit, and a value that shows empty because it cannot be opened would be overwritten at the
    // next save.
    m_loading = true;
    setFieldText(editor, SecretStore::unprotect(f->stored));
    m_loading = false;
}

// Three cases: a touched field protects what it shows, an untouched one stored in the clear
// protects the stored text, and the rest write nothing.
std::optional<QString> PasswordBinding::valueToWrite(const Field &f, bool *ok) const
{
    *ok = true;
    if (f.touched)
        return SecretStore::protect(fieldText(f.widget), ok);
    if (!f.stored.isEmpty() && !SecretStore::isProtected(f.stored))
        return SecretStore::protect(f.stored, ok);
    return std::nullopt;
}

// Values are collected first and handed to the fields only when all succeeded, so a failure at the
// second field does not leave the first one prepared.
bool PasswordBinding::prepareSubmit()
{
    QList<std::optional<QString>> values;
    for (const Field &f : std::as_const(m_fields)) {
        bool ok = true;
        // A destroyed widget still adds an entry, which keeps values and m_fields aligned by
        // index.
        values.append(f.widget ? valueToWrite(f, &ok) : std::nullopt);
        if (!ok) {
            for (Field &each : m_fields)
                each.prepared.reset();
            prompts().warning(QStringLiteral("密码加密失败，未能保存"));
            return false;
        }
    }
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        m_fields[i].prepared = values.at(i);
    return true;
}

void PasswordBinding::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    Field *f = field(editor);
    if (!f) {
        RowFieldDelegate::setModelData(editor, model, index);
        return;
    }
    // Without prepareSubmit the value is worked out here; a failed protection then writes nothing.
    std::optional<QString> value = f->prepared;
    // An empty prepared value can also mean that there is nothing to write; working it out again
    // then gives nothing once more.
    if (!value) {
        bool ok = true;
        value = valueToWrite(*f, &ok);
        if (!ok)
            return;
    }
    if (value)
        model->setData(index, *value, Qt::EditRole);
}

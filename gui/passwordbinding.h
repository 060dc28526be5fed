#pragma once

#include "gui/rowfields.h"

#include <QList>
#include <QPointer>

#include <optional>

class QDataWidgetMapper;
class QLineEdit;
class QPlainTextEdit;

// Password columns of a row edited through QDataWidgetMapper (FTP and proxy passwords, the account list of
// a publishing rule): the field shows the clear text, the row stores SecretStore::protect of it.
//
// - Loading a row shows SecretStore::unprotect of the stored text. A protected value that cannot be opened
//   here (another user's key, a lost key file) shows empty.
// - A field the user did not touch writes nothing: the stored text stays as it is, so a value that could
//   not be opened is never replaced by an empty one. A stored value in the clear (an older version's) is
//   protected at the next save although untouched.
// - A touched field writes the protection of what it holds (an emptied field writes empty). A memo writes
//   its lines joined by CR LF, as stored texts keep them.
// - Protection can fail (no key can be made). The save is then refused as a whole: prepareSubmit() shows
//   "密码加密失败，未能保存" and returns false, and the window submits nothing.
//
// The binding is the mapper's item delegate (it sets itself); every other mapped widget is handled as by
// RowFieldDelegate (written only when changed, memos with CR LF). The window's save sequence:
//
//     auto *binding = new PasswordBinding(mapper);
//     binding->addPassword(FTPpsw, model->fieldIndex(QStringLiteral("FTPpsw")));
//     ...
//     if (!binding->prepareSubmit())
//         return false;
//     mapper->submit();
//     model->submitAll();
class PasswordBinding : public RowFieldDelegate
{
    Q_OBJECT
public:
    explicit PasswordBinding(QDataWidgetMapper *mapper);

    // Maps the field to the column of the mapper's model (as QDataWidgetMapper::addMapping does).
    void addPassword(QLineEdit *edit, int column);
    void addPassword(QPlainTextEdit *memo, int column);

    // Works out what every password field writes; false, after the message, when protection failed.
    [[nodiscard]] bool prepareSubmit();

    // Whether the field was changed by the user since the row was loaded.
    bool isTouched(const QWidget *field) const;

    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    struct Field
    {
        QPointer<QWidget> widget;
        QString stored; // the column's text as loaded
        bool touched = false;
        std::optional<QString> prepared; // what the next submit writes; nullopt: nothing
    };

    Field *field(const QWidget *widget) const;
    void addField(QWidget *widget, int column);
    void fieldEdited(const QWidget *widget);
    static QString fieldText(const QWidget *widget);
    static void setFieldText(QWidget *widget, const QString &text);
    // What the field writes: nullopt when nothing; ok false when protection failed.
    std::optional<QString> valueToWrite(const Field &field, bool *ok) const;

    QDataWidgetMapper *m_mapper;
    mutable QList<Field> m_fields;
    mutable bool m_loading = false;
};

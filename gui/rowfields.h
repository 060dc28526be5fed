#pragma once

#include <QGroupBox>
#include <QList>
#include <QStyledItemDelegate>
#include <QVariant>

class QButtonGroup;
class QDataWidgetMapper;
class QRadioButton;

// The item delegate of an editor window's QDataWidgetMapper: it shows a row's columns in their fields and
// writes back only what the user changed.
//
// - A field writes its column only when its value differs from what the last load showed in it: loading and
//   saving a row never changes a value nobody touched (a NULL stays NULL, "True" stays "True", a number
//   outside a field's range stays as stored).
// - A memo (QPlainTextEdit) shows the stored line breaks (CR LF, LF or CR) as lines and writes its lines
//   joined by CR LF, the form every stored text keeps.
// - isPopulating() is true while the mapper fills a field, so a window can tell the user's edits from a
//   load by the fields' change signals.
//
//     auto *mapper = new QDataWidgetMapper(this);
//     mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
//     auto *fields = new RowFieldDelegate(mapper);
//     mapper->addMapping(Urllist, model->fieldIndex(QStringLiteral("Urllist")));
class RowFieldDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // Becomes the mapper's item delegate.
    explicit RowFieldDelegate(QDataWidgetMapper *mapper);

    bool isPopulating() const { return m_populating > 0; }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // Empties a field as if an empty row were shown (no rule shown).
    void clearField(QWidget *editor) const;
    // Whether the user changed the field since its last load.
    bool isChanged(const QWidget *editor) const;
    // Puts back what the last load showed in the field (a refused name returns to the stored one).
    void restoreField(QWidget *editor) const;

    // A memo's text as stored: its lines joined by CR LF; and a stored text as a memo shows it.
    static QString storedText(const QString &memoText);
    static QString shownText(const QString &stored);

protected:
    // Changes made to a field within its lifetime are loads, not the user's edits.
    class Populating
    {
    public:
        explicit Populating(const RowFieldDelegate &delegate) : m_delegate(delegate)
        {
            ++m_delegate.m_populating;
        }
        ~Populating() { --m_delegate.m_populating; }
        Populating(const Populating &) = delete;
        Populating &operator=(const Populating &) = delete;

    private:
        const RowFieldDelegate &m_delegate;
    };

private:
    static QVariant fieldValue(const QWidget *editor);
    static void setFieldValue(QWidget *editor, const QVariant &value);

    mutable int m_populating = 0;
};

// A radio group bound to one column (a TDBRadioGroup): each button stands for a stored value. A stored value
// no button stands for checks none, and is written back unchanged while the user checks none.
//
//     auto *sort = new RadioGroupField(QStringLiteral("主列表页采集顺序"),
//                                      {{QStringLiteral("自下向上"), 0}, {QStringLiteral("自上向下"), 1}},
//                                      page);
//     mapper->addMapping(sort, model->fieldIndex(QStringLiteral("sort")));
class RadioGroupField : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue USER true)
public:
    struct Choice
    {
        QString caption;
        QVariant value;
    };

    RadioGroupField(const QString &title, const QList<Choice> &choices, QWidget *parent = nullptr,
                    Qt::Orientation orientation = Qt::Vertical);

    QVariant value() const;
    void setValue(const QVariant &value);
    // The checked button's position, or -1.
    int index() const;
    void setIndex(int index);
    QRadioButton *button(int index) const;

signals:
    // The user checked a button (not a load, not setValue).
    void userChanged();

private:
    QList<Choice> m_choices;
    QButtonGroup *m_buttons = nullptr;
    QVariant m_unmatched; // a value set that no button stands for
};

// A column carried with the row but never shown (a hidden data-aware memo): it holds the text as stored,
// without the layout a memo would make of a long one.
class HiddenTextField : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText USER true)
public:
    explicit HiddenTextField(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }

private:
    QString m_text;
};

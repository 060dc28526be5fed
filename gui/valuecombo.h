#pragma once

#include <QComboBox>
#include <QList>
#include <QVariant>

// A drop-down list bound to one column by value (a TDBComboBox with its Values): each entry shows a caption
// and stands for a stored value; the mapper reads and writes the value, never the caption. A stored value
// no entry stands for selects none and is written back unchanged until the user picks an entry.
//
//     auto *isproxy = new ValueCombo({{QStringLiteral("不使用"), 0}, {QStringLiteral("USER@HOST"), 1}},
//     page); mapper->addMapping(isproxy, model->fieldIndex(QStringLiteral("ftpisproxy")));
class ValueCombo : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue USER true)
public:
    struct Entry
    {
        QString caption;
        QVariant value;
    };

    explicit ValueCombo(const QList<Entry> &entries, QWidget *parent = nullptr);

    QVariant value() const;
    // Selects the entry of the value (compared as text), or none.
    void setValue(const QVariant &value);
    QVariant valueAt(int index) const;

private:
    QList<Entry> m_entries;
    QVariant m_unmatched; // a value set that no entry stands for
};

#pragma once

#include <QComboBox>
#include <QStringList>

// A drop-down list whose entries carry a value each: entry i of Values belongs to item i. The windows fill
// it with names to show and the ids or codes they stand for, and read back the value of the picked entry,
// never the text the user sees.
class TCjComboBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QStringList Values READ Values WRITE setValues)
public:
    explicit TCjComboBox(QWidget *parent = nullptr);

    QStringList Values() const { return m_values; }
    // Copies the lines of the list; the items stay as they are.
    void setValues(const QStringList &values) { m_values = values; }

    // Appends an item and its value together.
    void addEntry(const QString &text, const QString &value);
    // Removes every item and value.
    void clearEntries();

    // The value of an entry, empty for an entry without one.
    QString valueAt(int index) const { return m_values.value(index); }
    QString currentValue() const { return valueAt(currentIndex()); }

private:
    QStringList m_values;
};

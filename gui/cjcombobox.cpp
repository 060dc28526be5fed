#include "gui/cjcombobox.h"

TCjComboBox::TCjComboBox(QWidget *parent) : QComboBox(parent) {}

void TCjComboBox::addEntry(const QString &text, const QString &value)
{
    // Items and values grow together, whatever an earlier assignment of Values left behind.
    while (m_values.size() < count())
        m_values.append(QString());
    m_values.insert(count(), value);
    addItem(text);
}

void TCjComboBox::clearEntries()
{
    clear();
    m_values.clear();
}

/*
 * Translates between stored values and list rows through m_entries, which keeps the same order as
 * the rows, and holds a value without a row in m_unmatched for value() to return.
 */
#include "gui/valuecombo.h"

ValueCombo::ValueCombo(const QList<Entry> &entries, QWidget *parent) : QComboBox(parent), m_entries(entries)
{
    for (const Entry &entry : entries)
        addItem(entry.caption);
    // activated comes from the user's choice only; setCurrentIndex in setValue does not emit it.
    connect(this, &QComboBox::activated, this, [this] { m_unmatched = QVariant(); });
}

QVariant ValueCombo::valueAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).value : QVariant();
}

QVariant ValueCombo::value() const
{
    const int index = currentIndex();
    return index >= 0 ? valueAt(index) : m_unmatched;
}

void ValueCombo::setValue(const QVariant &value)
{
    m_unmatched = QVariant();
    // A null skips the comparison, because its empty text would match an entry whose value is
    // empty.
    if (!value.isNull()) {
        const QString text = value.toString();
        for (int i = 0; i < m_entries.size(); ++i) {
            if (m_entries.at(i).value.toString() == text) {
                setCurrentIndex(i);
                return;
            }
        }
    }
    setCurrentIndex(-1);
    m_unmatched = value;
}

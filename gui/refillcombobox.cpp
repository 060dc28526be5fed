/*
 * Swaps a drop-down's entries with its signals blocked and runs the refill callback before the
 * popup opens.
 */
#include "gui/refillcombobox.h"

#include <QSignalBlocker>

RefillComboBox::RefillComboBox(QWidget *parent) : QComboBox(parent) {}

void RefillComboBox::setEntries(const QStringList &entries)
{
    const QString current = currentText();
    const QSignalBlocker quiet(this);
    clear();
    addItems(entries);
    // A text no longer listed gives -1, which max turns into entry 0.
    setCurrentIndex(std::max(0, int(entries.indexOf(current))));
}

void RefillComboBox::showPopup()
{
    if (m_refill)
        m_refill();
    QComboBox::showPopup();
}

#pragma once

#include <QComboBox>

#include <functional>

// A drop-down list that refills itself each time it opens (lists whose entries live elsewhere and change
// while the window is open: the cleaning groups of a rule, its collection pages). refill runs before the
// list is shown and keeps what it can of the current choice itself.
class RefillComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit RefillComboBox(QWidget *parent = nullptr);

    void setRefill(std::function<void()> refill) { m_refill = std::move(refill); }
    // Replaces the entries, keeping the current text selected when an entry has it (else the first entry),
    // without a change signal: refilling is no choice of the user.
    void setEntries(const QStringList &entries);

    void showPopup() override;

private:
    std::function<void()> m_refill;
};

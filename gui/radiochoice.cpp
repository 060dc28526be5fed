/*
 * Builds a titled group of radio buttons whose value is the index of the checked one. A value
 * without a button is remembered and returned unchanged until a button is checked, so loading and
 * saving does not alter it.
 */
#include "gui/radiochoice.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

RadioChoice::RadioChoice(const QString &name, const QString &title, const QStringList &captions,
                         QWidget *parent)
    : QGroupBox(title, parent)
{
    setObjectName(name);
    auto *layout = new QVBoxLayout(this);
    auto *group = m_group = new QButtonGroup(this);
    for (int i = 0; i < captions.size(); ++i) {
        auto *button = new QRadioButton(captions.at(i), this);
        button->setObjectName(name + u'_' + QString::number(i));
        // The id equals the index in m_buttons, so idToggled can be passed on as the value.
        group->addButton(button, i);
        layout->addWidget(button);
        m_buttons.append(button);
    }
    connect(group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // A switch toggles two buttons, off and on; only the one turned on reports.
        if (checked)
            emit valueChanged(id);
    });
}

int RadioChoice::current() const
{
    for (int i = 0; i < m_buttons.size(); ++i)
        if (m_buttons.at(i)->isChecked())
            return i;
    return -1;
}

QVariant RadioChoice::value() const
{
    const int index = current();
    // With three captions, setValue(7) checks nothing and value() still returns 7.
    return index >= 0 ? QVariant(index) : m_stored;
}

void RadioChoice::setValue(const QVariant &value)
{
    m_stored = value;
    bool ok = false;
    const int index = value.toInt(&ok);
    QRadioButton *target = ok ? button(index) : nullptr;
    if (target) {
        target->setChecked(true);
        return;
    }
    // No button for the value: none checked, which an exclusive group allows only while it is not.
    m_group->setExclusive(false);
    for (QRadioButton *each : std::as_const(m_buttons))
        each->setChecked(false);
    m_group->setExclusive(true);
    // The handler ignores buttons turned off, so the cleared choice is announced here.
    emit valueChanged(-1);
}

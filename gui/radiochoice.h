#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>
#include <QVariant>

class QButtonGroup;
class QRadioButton;

// A group of radio buttons that stands for one integer column (a choice stored as 0, 1, 2, ...): the
// buttons are named after the group ("isproxy_0", "isproxy_1", ...) and the value is the index of the
// checked one. With QDataWidgetMapper the group binds through its user property `value`. A stored value
// that matches no button checks none and is written back unchanged until the user picks one.
class RadioChoice : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged USER true)
public:
    RadioChoice(const QString &name, const QString &title, const QStringList &captions,
                QWidget *parent = nullptr);

    QVariant value() const;
    void setValue(const QVariant &value);
    // The checked button's index; -1 when none is.
    int current() const;
    QRadioButton *button(int index) const { return m_buttons.value(index); }

signals:
    void valueChanged(int index);

private:
    QButtonGroup *m_group = nullptr;
    QList<QRadioButton *> m_buttons;
    QVariant m_stored;
};

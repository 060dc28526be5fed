#pragma once

#include "windows/plan/planstore.h"

#include <QComboBox>

class QStandardItemModel;
class QTreeView;

// A drop-down whose list is a tree: the rule groups as roots, their rules below; only a rule can be chosen.
// The picker carries the chosen rule's id; the plan editor writes it into the plan's column.
class RulePicker : public QComboBox
{
    Q_OBJECT
public:
    explicit RulePicker(const QString &name, QWidget *parent = nullptr);

    // Refills the list; the rule chosen before stays chosen when the new list still holds it.
    void setGroups(const QList<PickerGroup> &groups);
    // The chosen rule's id; empty when none is chosen.
    QString selectedId() const { return m_selectedId; }
    // Chooses the rule of the id, or none when the list has no such rule.
    void selectId(const QString &id);
    // The id of the first rule whose caption is the text; empty when none is.
    QString idOfText(const QString &text) const;
    // Where the rule stands in the list (for a test's keys); invalid when absent.
    QModelIndex indexOfId(const QString &id) const;
    QTreeView *treeView() const { return m_view; }

    void showPopup() override;
    void hidePopup() override;

signals:
    // The user chose a rule in the list (the same one again too).
    void picked(const QString &id);
    // The list closed, with or without a choice.
    void listClosed();

protected:
    // The arrow keys and the wheel of a closed picker would walk onto the groups: the list opens instead.
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void chosen(const QModelIndex &index);

    QStandardItemModel *m_model = nullptr;
    QTreeView *m_view = nullptr;
    QString m_selectedId;
};

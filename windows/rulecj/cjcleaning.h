#pragma once

#include "windows/rulecj/cleaninggroupsmodel.h"

#include <QObject>

#include <functional>

class CleaningRowsModel;
class QLineEdit;
class QListWidget;
class QModelIndex;
class QPushButton;
class QTableView;
class QToolButton;
class TFrm_pz_cj;

// Page "数据整理" of the collection-rule editor: the rule's cleaning groups (Lzlnames), the name of the one
// shown (zlname) and its find-and-replace rules (the grid zlitems, each cell edited in place or through
// its "..." button in the tag editor). Groups reach the row at once: every save, copy and delete writes
// zhengliname and zhengliitem and posts the row; "增加" writes nothing until the new group is saved.
// Presets and row moves only enable "保存" and "应用": the next save writes them.
class CjCleaningGroups : public QObject
{
    Q_OBJECT
public:
    explicit CjCleaningGroups(TFrm_pz_cj &window);

    // Reloads the page from the row: the group list from zhengliname, no group shown.
    void zhengli_init();
    // "保存": the shown group with the row checks; false after the message.
    bool zhenglisave();
    // A cell change: the shown group as the grid stands; false after the message.
    bool zhengliallsave();

    // The groups as the page lists them (names not saved yet included).
    const QStringList &groupNames() const { return m_groups.names(); }
    // The name or the rows of the shown group differ from the group as stored.
    bool shownGroupEdited() const;
    // The name typed for the group shown, and its rules as the grid holds them (the rule tester's input).
    QString shownName() const;
    QList<CleaningRule> shownRules() const;
    // Shows this page with the group of that name selected and its list focused (a data item's "编辑数据项").
    void showGroup(const QString &name);
    // A group text's body appended as "导入整理组" (+ the smallest free number) and the page reloaded; the
    // new name, or empty when the row could not be written.
    QString importGroup(const QString &body);
    // What "导入" and "导出" do (the rule text window); both stay disabled until set. export gets the
    // exchange text of the selected group.
    void setRuleTextHandlers(std::function<void()> importText,
                             std::function<void(const QString &)> exportText);

private:
    void build();
    void groupSelected(int row);
    void showSelected();
    std::optional<CleaningGroupsModel::Fault> saveShown(bool checkRows);
    void tellFault(const CleaningGroupsModel::Fault &fault);
    bool writeRow();
    void afterSave();
    void fillList(int select);
    void addGroup();
    void deleteGroup();
    void copyGroup();
    void exportGroup();
    void addRow();
    void deleteRow();
    void moveRow(int delta);
    void selectCell(int row, int column);
    void applyPreset(int index);
    void rowsEdited();
    QString nameLeft();
    std::optional<QString> editCell(const QModelIndex &cell, const QString &text);

    TFrm_pz_cj &m_window;
    CleaningGroupsModel m_groups;
    CleaningRowsModel *m_rows = nullptr;
    int m_shown = -1;
    std::function<void()> m_importText;
    std::function<void(const QString &)> m_exportText;

    QListWidget *Lzlnames = nullptr;
    QLineEdit *zlname = nullptr;
    QTableView *zlitems = nullptr;
    QPushButton *btn_zladd = nullptr;
    QPushButton *btn_zldel = nullptr;
    QPushButton *btn_zlcopy = nullptr;
    QPushButton *btn_zlin = nullptr;
    QPushButton *btn_zlout = nullptr;
    QToolButton *btn_zlitemadd = nullptr;
    QToolButton *btn_zlitemdel = nullptr;
    QToolButton *btn_zlitemup = nullptr;
    QToolButton *btn_zlitemdown = nullptr;
    QToolButton *TB13 = nullptr;
    QPushButton *btn_zlsave = nullptr;
};

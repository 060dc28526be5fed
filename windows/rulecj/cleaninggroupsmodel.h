#pragma once

#include "engine/rules/cleaning.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The cleaning groups of the collection rule being edited (page "数据整理") without widgets: the group list
// as the page shows it and the two columns it writes, zhengliname (the names, one a line) and zhengliitem
// (one block "<@" name "@>" body "<@/" name "@>" a group, CR LF between blocks).
//
// The list may hold names not written yet ("增加" writes nothing); every write stores the whole list as
// zhengliname. Group names compare ignoring case: a block is found and removed by its name ignoring case, so
// two names that differ only in case would share their blocks; such a name is refused like an equal one, and
// the numbered names ("新整理组"N, "复制于"name N, "导入整理组"N) skip taken ones ignoring case.
class CleaningGroupsModel
{
public:
    // What a save refused: the message, and the grid row whose find cell is to be selected (-1: the name).
    struct Fault
    {
        QString message;
        int row = -1;
    };

    // The stored columns; the list is the lines of zhengliname trimmed, blank lines left out.
    void load(const QString &zhengliname, const QString &zhengliitem);

    const QStringList &names() const { return m_names; }
    // The index of the name ignoring case, or -1.
    int indexOf(const QString &name) const;
    // What the two columns hold after the last change.
    const QString &zhengliname() const { return m_zhengliname; }
    const QString &zhengliitem() const { return m_zhengliitem; }

    // The rules of the group at index as the grid shows them: the body of its block, trimmed, read with
    // both raw line breaks and "<%br%>" as line breaks; pieces without "<%=%>" left out.
    QList<CleaningRule> rules(int index) const;
    // The exchange text of the group at index (each "<%~%>" on a line of its own).
    QString exportText(int index) const;

    // "增加": appends "新整理组" + the smallest free number; returns its index. Nothing is written.
    int addNew();
    // zhenglisave (checkRows) and zhengliallsave: the name typed for the group at index is checked (not
    // empty, storable, no other group's ignoring case); with checkRows a row with a replacement but no find
    // text refuses the save and rows with neither leave rows, else every row is stored as it stands. The
    // group's blocks under its old and new names give way to one block under the new name at the end.
    std::optional<Fault> save(int index, const QString &typedName, QList<CleaningRule> &rows, bool checkRows);
    // "删除": the group's blocks and its list entry go; returns the index to select next (-1: none left).
    int remove(int index);
    // "复制": a copy of the group's body under "复制于" + name (+ the smallest free number); returns its
    // index.
    int copy(int index);
    // The import of a group text's body under "导入整理组" (+ the smallest free number); returns its index.
    int addImported(const QString &body);

    // The message of a name holding "<@", "@>" or a line break, which would break its block and the list.
    static const QString UnstorableNameMessage;

private:
    QString freeName(const QString &stem, bool numberFirst) const;
    void appendBlock(const QString &name, const QString &body, bool trimFirst);
    QString namesText(bool trimmed) const;

    QStringList m_names;
    QString m_zhengliname;
    QString m_zhengliitem;
};

/*
 * Keeps the group list and the two stored text columns in step while a rule is edited. Loading
 * fills the list from the name column, and reading a group looks its block up by name in the other
 * column. Each write updates the list and the blocks and rebuilds the name column from the whole
 * list. A save runs its checks before it changes anything, so a refused one leaves list, columns
 * and rows as they were.
 */
#include "windows/rulecj/cleaninggroupsmodel.h"

#include "engine/rules/ruleparttext.h"
#include "engine/text/text.h"

#include <QRegularExpression>

namespace {
const QString CrLf = QStringLiteral("\r\n");
} // namespace

const QString CleaningGroupsModel::UnstorableNameMessage =
    QStringLiteral("整理组名称不能含有“<@”、“@>”或换行符");

void CleaningGroupsModel::load(const QString &zhengliname, const QString &zhengliitem)
{
    m_zhengliname = zhengliname;
    m_zhengliitem = zhengliitem;
    m_names.clear();
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    for (const QString &line : TrimAll(zhengliname).split(lineBreak)) {
        if (const QString name = TrimAll(line); !name.isEmpty())
            m_names.append(name);
    }
}

int CleaningGroupsModel::indexOf(const QString &name) const
{
    for (int index = 0; index < m_names.size(); ++index) {
        if (m_names.at(index).compare(name, Qt::CaseInsensitive) == 0)
            return index;
    }
    return -1;
}

QList<CleaningRule> CleaningGroupsModel::rules(int index) const
{
    if (index < 0 || index >= m_names.size())
        return {};
    return ReadCleaningRules(CleaningGroupBody(m_zhengliitem, m_names.at(index)));
}

QString CleaningGroupsModel::exportText(int index) const
{
    if (index < 0 || index >= m_names.size())
        return {};
    return CleaningGroupText(CleaningGroupBody(m_zhengliitem, m_names.at(index)));
}

QString CleaningGroupsModel::freeName(const QString &stem, bool numberFirst) const
{
    // The plain stem is tried first unless a number is wanted in any case. With 新整理组1 and 新整理组3
    // taken, the next new group is 新整理组2; the loop ends because the list is finite.
    if (!numberFirst && indexOf(stem) < 0)
        return stem;
    for (int number = 1;; ++number) {
        const QString name = stem + QString::number(number);
        if (indexOf(name) < 0)
            return name;
    }
}

QString CleaningGroupsModel::namesText(bool trimmed) const
{
    QString text;
    for (const QString &name : m_names)
        text += name + CrLf;
    return trimmed ? TrimAll(text) : text;
}

void CleaningGroupsModel::appendBlock(const QString &name, const QString &body, bool trimFirst)
{
    m_zhengliitem =
        (trimFirst ? TrimAll(m_zhengliitem) : m_zhengliitem) + CrLf + CleaningGroupBlock(name, body);
}

int CleaningGroupsModel::addNew()
{
    m_names.append(freeName(QStringLiteral("新整理组"), true));
    return int(m_names.size()) - 1;
}

std::optional<CleaningGroupsModel::Fault> CleaningGroupsModel::save(int index, const QString &typedName,
                                                                    QList<CleaningRule> &rows, bool checkRows)
{
    if (index < 0 || index >= m_names.size())
        return std::nullopt;
    const QString name = TrimAll(typedName);
    if (name.isEmpty())
        return Fault{QStringLiteral("整理组名称不能为空")};
    if (!IsStorableCleaningGroupName(name))
        return Fault{UnstorableNameMessage};
    // A match at the group's own index is allowed, so a name can be changed in case alone.
    const int taken = indexOf(name);
    if (taken >= 0 && taken != index)
        return Fault{QStringLiteral("整理组名称重复，请修改")};

    QList<CleaningRule> stored = rows;
    if (checkRows) {
        // Walked from the last row up: the lowest-placed row without a find text but with a replacement.
        for (int row = int(rows.size()) - 1; row >= 0; --row) {
            if (rows.at(row).find.isEmpty() && !rows.at(row).replacement.isEmpty())
                return Fault{QStringLiteral("规则不能为空，请修改"), row};
        }
        // The rows belong to the caller, who sees the empty ones gone as well; this runs only
        // after no row was refused.
        rows.removeIf(
            [](const CleaningRule &rule) { return rule.find.isEmpty() && rule.replacement.isEmpty(); });
        stored = rows;
    }

    // The old name is kept before it is overwritten, as its block must still be found for removal.
    const QString oldName = m_names.at(index);
    m_names[index] = name;
    m_zhengliname = namesText(true);
    // A block already stored under the new name goes too; left in place, it would share that name
    // with the block appended next.
    m_zhengliitem = RemoveCleaningGroup(RemoveCleaningGroup(m_zhengliitem, oldName), name);
    appendBlock(name, WriteCleaningRules(stored), true);
    return std::nullopt;
}

int CleaningGroupsModel::remove(int index)
{
    if (index < 0 || index >= m_names.size())
        return -1;
    // The block goes first, while the list can still give its name.
    m_zhengliitem = RemoveCleaningGroup(m_zhengliitem, m_names.at(index));
    m_names.removeAt(index);
    m_zhengliname = namesText(false);
    // Of three groups, removing index 2 selects 1, and removing index 0 selects 0, the former
    // second; removing the sole group gives min(0, -1) = -1.
    return std::min(index, int(m_names.size()) - 1);
}

int CleaningGroupsModel::copy(int index)
{
    if (index < 0 || index >= m_names.size())
        return -1;
    const QString name = m_names.at(index);
    const QString body = CleaningGroupBody(m_zhengliitem, name);
    const QString copyName = freeName(QStringLiteral("复制于") + name, false);
    m_names.append(copyName);
    // The body is passed on as text, not parsed into rules and written again.
    appendBlock(copyName, body, false);
    m_zhengliname = namesText(false);
    return int(m_names.size()) - 1;
}

int CleaningGroupsModel::addImported(const QString &body)
{
    // A second import finds 导入整理组 taken and becomes 导入整理组1.
    const QString name = freeName(QStringLiteral("导入整理组"), false);
    m_names.append(name);
    appendBlock(name, body, true);
    m_zhengliname = namesText(true);
    return int(m_names.size()) - 1;
}

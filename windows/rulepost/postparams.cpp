/*
 * Converts the rows of the parameter grid to the stored column texts and back. Each parameter is
 * stored as a block with its name in an opening and a closing mark. ParaRowsFromColumn splits such
 * a text into rows; CheckParaRows goes the other way and yields the two column texts only if every
 * row that is not blank passes. Its main test writes a block and splits it again with the same
 * function that reads the column.
 */
#include "windows/rulepost/postparams.h"

#include "engine/rules/regexhelpers.h"
#include "engine/rules/ruleparttext.h"
#include "engine/rules/rulepattern.h"
#include "engine/text/text.h"

#include <QStringList>

namespace {
const QString CrLf = QStringLiteral("\r\n");
const QString ParaNameKeywords = QStringLiteral("% < > = / \\ ' ,");

// The name a with the value 1 gives <@a@>1<@/a@>.
QString block(const QString &name, const QString &value)
{
    return QStringLiteral("<@") + name + QStringLiteral("@>") + value + QStringLiteral("<@/") + name +
           QStringLiteral("@>");
}

// The blank rows found so far are passed on with a refusal too; they all lie below the refused
// row, because the check runs upwards.
ParaSave refused(const QString &message, int row, ParaSave::Column column, QList<int> blankRows)
{
    ParaSave result;
    result.message = message;
    result.row = row;
    result.column = column;
    result.blankRows = std::move(blankRows);
    return result;
}

// How the row's block reads back as the article job reads the stored column.
enum class ReadBack
{
    Intact,
    NameChanged,
    ValueChanged,
};

// A round trip finds trouble without a list of forbidden marks. A changed first name is blamed on
// the name; a second block or a different value means that the value itself contains storage
// marks.
ReadBack readBack(const QString &name, const QString &value)
{
    QStringList names;
    QStringList values;
    SplitAtBlocks(block(name, value) + CrLf, names, values);
    if (names.isEmpty() || names.first() != name)
        return ReadBack::NameChanged;
    return names.size() == 1 && values.first() == value ? ReadBack::Intact : ReadBack::ValueChanged;
}
} // namespace

QList<ParaRow> ParaRowsFromColumn(const QString &paralistvalue)
{
    QStringList names;
    QStringList values;
    SplitAtBlocks(paralistvalue, names, values);
    QList<ParaRow> rows;
    rows.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        rows.append({names.at(i), values.at(i)});
    return rows;
}

bool IsRefusedParaName(const QString &name)
{
    return ContainsKeyword(name, ParaNameKeywords);
}

// The rows are checked from last to first, so the lowest faulty row is the one reported. blankRows
// is therefore in descending order: blank rows 1 and 4 give 4, 1, and removing them in that order
// shifts no index still to come.
ParaSave CheckParaRows(const QList<ParaRow> &rows, const ParaNameFields &fields)
{
    QStringList names;
    QStringList blocks;
    QList<int> blankRows;
    for (int row = int(rows.size()) - 1; row >= 0; --row) {
        // The name is trimmed for the checks and for storage. The value is trimmed only to see
        // whether it is blank, and is stored with its spaces.
        const QString name = rows.at(row).name.trimmed();
        const QString &value = rows.at(row).value;
        const bool noValue = value.trimmed().isEmpty();
        if (name.isEmpty()) {
            if (noValue) {
                blankRows.append(row);
                continue;
            }
            return refused(QStringLiteral("发布项参数名不能为空，请修改"), row, ParaSave::NameColumn,
                           blankRows);
        }
        // The name is not empty at this point, so an unused file list field cannot match it.
        if (name == fields.pfiles.trimmed())
            return refused(QStringLiteral("文件列表参数不能在此设置，请修改"), row, ParaSave::NameColumn,
                           blankRows);
        if (noValue) {
            // These three parameters may be absent from the grid, but a row that names one needs a
            // value. Other parameters may be stored with a blank value.
            const std::pair<QString, const char16_t *> required[] = {
                {fields.ptitle, u"参数标题的取值不能为空，请修改"},
                {fields.pcontent, u"参数正文的取值不能为空，请修改"},
                {fields.psurl, u"参数文章网址的取值不能为空，请修改"},
            };
            for (const auto &[field, message] : required)
                if (name == field.trimmed())
                    return refused(QString::fromUtf16(message), row, ParaSave::ValueColumn, blankRows);
        }
        // Names come from the grid's filter and from imported texts alike: whatever is stored must read back.
        const ReadBack stored = IsRefusedParaName(name) ? ReadBack::NameChanged : readBack(name, value);
        if (stored == ReadBack::NameChanged)
            return refused(RefusedParaNameMessage, row, ParaSave::NameColumn, blankRows);
        if (stored == ReadBack::ValueChanged)
            return refused(QStringLiteral("参数“") + name +
                               QStringLiteral("”的取值含有参数的存储标记，请修改"),
                           row, ParaSave::ValueColumn, blankRows);
        // Prepending undoes the upward run: rows a, b are visited as b, a and end up as a, b.
        names.prepend(name);
        blocks.prepend(block(name, value));
    }
    ParaSave result;
    result.ok = true;
    result.blankRows = std::move(blankRows);
    for (const QString &name : std::as_const(names))
        result.paralist += name + CrLf;
    for (const QString &each : std::as_const(blocks))
        result.paralistvalue += each + CrLf;
    return result;
}

// Passes the rows on unchecked and untrimmed, blank ones included, unlike CheckParaRows.
QString ParaRowsText(const QList<ParaRow> &rows)
{
    QList<Tsubpara> parameters;
    parameters.reserve(rows.size());
    for (const ParaRow &row : rows)
        parameters.append({row.name, row.value});
    return ParameterValuesText(parameters);
}

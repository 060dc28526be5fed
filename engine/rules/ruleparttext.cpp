/*
 * Converts stored rule parts to editable text and back. Both readers first bring line breaks to CR
 * LF, because their later steps look only for that pair. The writers set separators on lines of
 * their own, and the readers take those breaks out again.
 */
#include "engine/rules/ruleparttext.h"

#include "engine/text/text.h"
#include "engine/text/textfile.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString RuleSeparator = QStringLiteral("<%~%>");
const QString LineBreakTag = QStringLiteral("<%br%>");

// (name, value) of "name=value"; nullopt when the name is empty.
std::optional<Tsubpara> entry(const QString &text)
{
    const qsizetype equals = text.indexOf(u'=');
    // "a=b=c" gives ("a", "b=c"), and "a=" is kept with an empty value.
    if (equals <= 0)
        return std::nullopt;
    return Tsubpara{text.left(equals), text.mid(equals + 1)};
}

} // namespace

QString CleaningGroupText(const QString &body)
{
    return TrimAll(ReplaceAllNoCase(body, RuleSeparator, CrLf + RuleSeparator + CrLf));
}

std::optional<QString> CleaningGroupBodyFromText(const QString &text)
{
    const QString lines = WithCrLf(text);
    if (!lines.contains(QLatin1String("<%=%>")) || lines.contains(QLatin1String("<@")) ||
        lines.contains(QLatin1String("@>")))
        return std::nullopt;
    // The added outer breaks let a separator on the first or last line match as well.
    return ReplaceAllNoCase(CrLf + lines + CrLf, CrLf + RuleSeparator + CrLf, RuleSeparator);
}

QString ParameterValuesText(const QList<Tsubpara> &parameters)
{
    QStringList rows;
    rows.reserve(parameters.size());
    for (const Tsubpara &parameter : parameters)
        rows.append(parameter[0] + u'=' + parameter[1]);
    return TrimAll(rows.join(CrLf + RuleSeparator + CrLf));
}

QList<Tsubpara> ParameterValuesFromText(const QString &text)
{
    QString lines = WithCrLf(text);
    QList<Tsubpara> entries;
    if (!lines.contains(RuleSeparator)) {
        for (const QString &line : lines.split(CrLf))
            if (const auto parameter = entry(line))
                entries.append(*parameter);
        return entries;
    }
    // Only the break before a separator goes here, so that it does not end up in the value. The
    // one after it becomes a tag at the head of the next name and is removed there: the lines
    // "a=1", "2", "<%~%>", "b=3" give "a" a two-line value and "b" the value "3".
    lines = ReplaceAllNoCase(lines, CrLf + RuleSeparator, RuleSeparator);
    lines.replace(CrLf, LineBreakTag);
    for (const QString &part : lines.split(RuleSeparator, Qt::SkipEmptyParts)) {
        const auto parameter = entry(part);
        if (!parameter)
            continue;
        QString name = (*parameter)[0];
        name.remove(LineBreakTag);
        // A line break followed by "=x" passes entry() because of the tag and proves nameless only
        // now.
        if (name.isEmpty())
            continue;
        QString value = (*parameter)[1];
        value.replace(LineBreakTag, CrLf);
        entries.append({name, value});
    }
    return entries;
}

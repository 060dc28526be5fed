#pragma once

#include "engine/rules/regexhelpers.h"

#include <QList>
#include <QString>

#include <optional>

// The two smaller exchange texts of the import and export window, without a header: the rules of one
// cleaning group, and the parameter values of a publishing rule. Readers accept CR LF, LF and CR line breaks
// alike (text pasted into an edit or read from a file has LF); what they give back uses CR LF.

// A cleaning group's stored body as text: every "<%~%>" (any case) on a line of its own, the whole trimmed.
QString CleaningGroupText(const QString &body);
// The body to store for a cleaning-group text: CR LF + text + CR LF with every CR LF "<%~%>" CR LF (any case)
// turned into "<%~%>". nullopt when the text holds no "<%=%>", or holds "<@" or "@>", which would end the
// group's stored block early or add groups to the rule; the window then shows "无效的规则数据，请重新输入".
std::optional<QString> CleaningGroupBodyFromText(const QString &text);

// Parameter values (name, value) as text: "name=value" rows separated by a line "<%~%>", the whole trimmed.
QString ParameterValuesText(const QList<Tsubpara> &parameters);
// The entries of a parameter-value text in order. Without any "<%~%>" every line is one entry; with it the
// entries are the pieces between the "<%~%>" lines and a value may span lines. The name is the text before
// the first "=", the value the rest; entries with an empty name (no "=", or "=" first) are skipped.
QList<Tsubpara> ParameterValuesFromText(const QString &text);

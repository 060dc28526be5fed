#pragma once

#include <QString>

// A data item's "trim" step (its istotrim flag), shared by the item chain and by the attachment stage,
// which trims again after it removed the references of failed downloads: the value without blanks and
// control characters at both ends, or, when it holds several matches joined by "#-0-#", each match trimmed
// so and the empty ones dropped.
QString TrimItemValue(const QString &value);

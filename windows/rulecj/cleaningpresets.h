#pragma once

#include "engine/rules/cleaning.h"

#include <QList>
#include <QString>

// The preset cleaning rules of the page "数据整理" (the drop-down of its preset button, actions zl_1 to
// zl_17): each appends rows to the group's grid. Every row deletes what its find text matches, except in
// "过滤空行", whose rows put a line break in place of a run of line breaks.
struct CleaningPreset
{
    QString action;  // "zl_1" ... "zl_17"
    QString caption; // the menu entry
    QList<CleaningRule> rows;
};

// The 17 presets in menu order; the first, "默认整理规则", gathers the common ones (16 rows).
const QList<CleaningPreset> &CleaningPresets();

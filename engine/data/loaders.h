#pragma once

#include "engine/data/records.h"

#include <QSqlRecord>
#include <QString>

// Loading the records of engine/records.h from the settings database (DM->FConnbase()) and checking that
// a loaded plan can run. The loaders take the row id as text; they always set have and errmsg, and never
// throw: NULLs, text in number columns and JSON columns that do not parse give the defaults.

bool LoadCjRule(TRDataCj &rule, const QString &id);
// The same from a row at hand (an editor's row with its pending edits, for the rule tester); always true.
bool ReadCjRule(TRDataCj &rule, const QSqlRecord &row);
bool LoadKeyRule(TRDataKey &rule, const QString &id);
bool LoadPostRule(TRDataPost &rule, const QString &id);
// have becomes true only when the whole row was read.
bool LoadPlan(TRDataPlan &plan, const QString &id);

// The checkers write errmsg of the checked record and return 0 when it is usable, otherwise a code the
// callers only tell from 0; an unexpected failure also gives a code and a message.
int CheckCjRule(TRDataCj &rule, const QString &planName);
int CheckKeyRule(TRDataKey &rule, const QString &planName);
int CheckPostRule(TRDataPost &rule, const QString &planName);
int CheckPlanRules(TRDataPlan &plan);
// The plan check under its shorter name.
inline int CheckPlan(TRDataPlan &plan)
{
    return CheckPlanRules(plan);
}

// The remote sub-folder template that the older integer columns ymupdir and ymdir stand for (1 to 4); empty
// for any other value.
QString SubFolderTemplate(int mode);

// The page configuration of a rule_c row that only has the older per-column form.
QString ConvertCjRuleConfig(const QSqlRecord &row);

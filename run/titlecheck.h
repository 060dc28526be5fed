#pragma once

#include "engine/data/articlejob.h"

#include <QString>

// The title check of an article: the title as the site will receive it, its length against the publishing
// rule, and the site's own duplicate check (the rule's check address answers whether it has an article of
// that title). True: the article may go on. False: the job's errflag says why (1 the site has it, 3 the
// title is empty or too short, 4 the check could not be made or answered nonsense); a stop request returns
// false and leaves errflag as it was.
bool CheckArticleTitle(TRDataFile &job, const QString &title);

// What the check address's answer means: 1 the site has the article, 0 it is new, -1 neither.
int JudgeCheckAnswer(const QString &answer);

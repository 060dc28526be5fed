#pragma once

#include <QStringList>

// The texts of the error codes in column errflag of table list: entry i is the text of code i (0 "正常" to
// 10 "文章回复异常").
const QStringList &ErrFlagTexts();

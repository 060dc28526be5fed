#pragma once

#include <QString>

// The order in which names of groups, rules and plans are listed wherever they are sorted: as a Chinese
// user reads them. Han characters go by their pinyin ("论坛方案" before "新闻方案"), Latin letters without
// regard to case ("abc方案" before "Abd方案"); names that differ only in case follow code-unit order, so the
// order is the same at every fill.
int compareNames(const QString &a, const QString &b);
bool nameLess(const QString &a, const QString &b);

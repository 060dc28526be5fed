#pragma once

#include <QString>

// One random generator for the whole run, seeded once from the system; every random choice of the program
// (picks, strings, delays) draws from it. Tests seed it to get repeatable draws.
void seedRandomGenerator(quint64 seed);
// A number from low to high, both included (in either order).
qint64 randomBetween(qint64 low, qint64 high);

// 0 for n <= 0, otherwise a number from 0 to n - 1.
int RandomBelow(int n);
// n characters drawn from A-Z, a-z and 0-9; empty for n <= 0.
QString RandomAlnum(int n);

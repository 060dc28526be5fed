#pragma once

#include <QString>
#include <span>

// The charset names that pages and headers write, with the code page each stands for and the label the
// editors show in their code-page lists. Looked up in order: the first row whose name matches wins.
struct CharsetRow
{
    int codePage;
    const char16_t *name;
    const char16_t *label;
};

std::span<const CharsetRow> CharsetTable();

// The code page of a charset name as found in a page (already lower-cased by the caller); 0 when the
// name is empty or not in the table.
int CodePageOfCharset(const QString &name);

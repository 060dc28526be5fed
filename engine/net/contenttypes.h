#pragma once

#include <QString>

// Content types and the extensions of their files, as both programs name downloaded files. The updater's
// table is the main program's without "application/vnd.openxmlformats".
enum class ContentTypeTable
{
    MainProgram, // 126 rows
    Updater,     // 125 rows
};

// The extension (with its ".") for a content type as it stands in the table (lower case, no parameters),
// the first row of that type in table order; empty for a type the table lacks.
QString ExtensionOfContentType(const QString &type, ContentTypeTable table = ContentTypeTable::MainProgram);

// The number of rows of a table.
int ContentTypeCount(ContentTypeTable table);

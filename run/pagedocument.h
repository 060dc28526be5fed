#pragma once

#include "engine/text/json.h"

#include <QString>

// The page document of one article: the collection rule's page configuration, parsed once per article and
// filled while the article is worked on (each page's "url", each item's "value"). Pages and items keep the
// stored order, which is the order they are worked in.
namespace PageDocument {

qsizetype pageCount(const Json &document);
// The page object at the 0-based index; null when there is none (or the document is no object).
Json *pageAt(Json &document, qsizetype index);
const Json *pageAt(const Json &document, qsizetype index);
// The index of the first page marked as the one with data paging (isspparent), or -1.
qsizetype pagingPageIndex(const Json &document);

// The page's "items" object; null when the page has none.
Json *itemsOf(Json &page);
const Json *itemsOf(const Json &page);

// A text member of a page or item object. A declared item that was never edited is stored as null; writing
// to it makes it an object holding only what the run wrote.
void setText(Json &object, const char *key, const QString &value);

} // namespace PageDocument

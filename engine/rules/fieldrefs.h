#pragma once

#include "engine/data/articlejob.h"
#include "engine/rules/pageconfig.h"
#include "engine/text/json.h"

#include <QList>
#include <QString>

// Article field references "<[" name "]>" in texts evaluated while one article is processed: the fixed names
// of the article's list row, and the names of the data items of the collection rule's pages. Names are found
// whatever the case of their Latin letters. Values are inserted as they are and not searched again, so a
// collected value that itself holds a reference text stays as written. References that name nothing stay.

// The last page index that lets a text see the items of every page.
constexpr int AllPages = 2147483647;

// The list-row references: "列表网址", "列表文章网址", "文章真实网址", "列表标题", "列表缩略图" and
// "列表附加信息1" to "列表附加信息3" (the blocks "附加信息1" to "附加信息3" of the row's extra values).
QString ExpandArticleFieldRefs(const TRDataFile &job, const QString &text);

// The list-row references, then the items of the pages up to and including lastPageIndex (0-based; AllPages
// for all), the first item of a name winning. Mode "quote" inserts item values without their match and page
// separators; any other mode ("post") inserts them as stored.
QString ExpandJsonFieldRefs(const TRDataFile &job, const QList<TPageDef> &pages, int lastPageIndex,
                            const QString &mode, const QString &text);
// The publishing form of a value template whose own tags (random strings, times, picks) are expanded
// already: its leftover "<%...%>" tags are removed, each reference that names a list field or an item gives
// way to the value as stored (mode "post", every page) and every other "<[...]>" tag is removed. The values
// are inserted once and never searched again, so collected text keeps whatever tag text it holds.
QString ExpandPostTemplate(const TRDataFile &job, const QList<TPageDef> &pages, const QString &text);
// The same over the page configuration document itself: its pages in stored order, each page's "items"
// object in stored order, an item's value its member "value".
QString ExpandJsonFieldRefs(const TRDataFile &job, const Json &document, int lastPageIndex,
                            const QString &mode, const QString &text);

/*
 * Treats a JSON object as a list of pages addressed by their position in its iteration order, so
 * an index from pagingPageIndex can be passed to pageAt.
 */
#include "run/pagedocument.h"

namespace PageDocument {

qsizetype pageCount(const Json &document)
{
    return document.is_object() ? qsizetype(document.size()) : 0;
}

Json *pageAt(Json &document, qsizetype index)
{
    // Without as_const this overload would call itself endlessly; casting const away is sound
    // because the caller's document is mutable.
    return const_cast<Json *>(pageAt(std::as_const(document), index));
}

const Json *pageAt(const Json &document, qsizetype index)
{
    if (!document.is_object() || index < 0)
        return nullptr;
    qsizetype i = 0;
    for (const auto &[name, page] : document.items()) {
        // A member that is not an object still uses up an index, so an index below pageCount can
        // give null.
        if (i++ == index)
            return page.is_object() ? &page : nullptr;
    }
    return nullptr;
}

qsizetype pagingPageIndex(const Json &document)
{
    if (!document.is_object())
        return -1;
    qsizetype i = 0;
    for (const auto &[name, page] : document.items()) {
        if (JsonText::readBool(page, "isspparent"))
            return i;
        ++i;
    }
    return -1;
}

Json *itemsOf(Json &page)
{
    return const_cast<Json *>(itemsOf(std::as_const(page)));
}

const Json *itemsOf(const Json &page)
{
    const Json *items = JsonText::member(page, "items");
    return items && items->is_object() ? items : nullptr;
}

void setText(Json &object, const char *key, const QString &value)
{
    // Any other kind of value is replaced whole, losing its content.
    if (!object.is_object())
        object = Json::object();
    object[key] = value.toStdString();
}

} // namespace PageDocument

/*
 * Edits the JSON text of the multi-level list pages without keeping parsed state between calls.
 * Reading methods parse m_text anew, while changing methods write the whole text back, so an index
 * is a position in the array and holds until the next change. Names and fields are read through
 * PageConfig; counting, adding and deleting work on the raw array.
 */
#include "windows/rulecj/listpagesmodel.h"

#include "engine/text/json.h"

namespace {
constexpr int NameLimit = 20;

// The document as an array; nullopt when the text is no array.
std::optional<Json> parsedArray(const QString &text)
{
    Json document;
    if (!JsonText::parse(text, &document) || !document.is_array())
        return std::nullopt;
    return document;
}
} // namespace

QStringList ListPagesModel::names() const
{
    QList<TListPage> pages;
    PageConfig::ParseListPages(m_text, &pages);
    QStringList names;
    for (const TListPage &page : std::as_const(pages))
        names.append(page.name);
    return names;
}

int ListPagesModel::count() const
{
    const std::optional<Json> document = parsedArray(m_text);
    return document ? int(document->size()) : 0;
}

std::optional<TListPage> ListPagesModel::page(int index) const
{
    QList<TListPage> pages;
    PageConfig::ParseListPages(m_text, &pages);
    if (index < 0 || index >= pages.size())
        return std::nullopt;
    return pages.at(index);
}

QString ListPagesModel::nextNewName() const
{
    const QStringList taken = names();
    // Ends after at most one more try than there are names: with the numbers 1 and 3 taken, it
    // returns the name with 2.
    for (int number = 1;; ++number) {
        const QString name = PageConfig::NewListPageName + QString::number(number);
        if (!taken.contains(name))
            return name;
    }
}

int ListPagesModel::addPage()
{
    // A text that is no array is dropped here and a fresh array begun.
    Json document = parsedArray(m_text).value_or(Json::array());
    Json page = Json::object();
    page["name"] = nextNewName().toStdString();
    page["range"] = "";
    page["fx"] = "";
    page["url"] = "";
    document.push_back(page);
    m_text = JsonText::write(document);
    return int(document.size()) - 1;
}

bool ListPagesModel::deleteLastPage(int index)
{
    std::optional<Json> document = parsedArray(m_text);
    // Without the test for an empty array, index -1 would equal 0 - 1 and pass. With 3 pages,
    // index 2 is the one accepted.
    if (!document || document->empty() || index != int(document->size()) - 1)
        return false;
    document->erase(document->size() - 1);
    m_text = JsonText::write(*document);
    return true;
}

std::optional<ListPagesModel::SaveFault> ListPagesModel::save(int index, const TListPage &fields)
{
    const QString name = fields.name.trimmed();
    if (name.isEmpty())
        return SaveFault{QStringLiteral("页面名称不能为空")};
    // The size counts UTF-16 units after trimming: a name of 20 passes, one of 21 is refused.
    if (name.size() > NameLimit)
        return SaveFault{QStringLiteral("页面名称不能超过20字节")};
    const QStringList taken = names();
    for (int other = 0; other < taken.size(); ++other) {
        // The page's own entry is skipped, so it may keep its name. The stored names are trimmed
        // for the comparison because they are kept as typed.
        if (other != index && taken.at(other).trimmed() == name)
            return SaveFault{QStringLiteral("页面名称重复，请修改")};
    }
    m_text = PageConfig::SaveListPage(m_text, index, fields);
    return std::nullopt;
}

// The values of the publishing parameters, made from the article's final data items.

#include "engine/platform/clock.h"
#include "engine/rules/fieldrefs.h"
#include "engine/rules/pageconfig.h"
#include "engine/rules/valuetemplate.h"
#include "run/publish.h"

namespace {

const QString MatchSeparator = QStringLiteral("#-0-#");

// The item's value in the document, where the upload reads it later.
void storeItemValue(Json &document, qsizetype pageIndex, const QString &itemName, const QString &value)
{
    qsizetype index = 0;
    for (auto &[pageName, page] : document.items()) {
        if (index++ != pageIndex)
            continue;
        Json *items = page.is_object() && page.contains("items") ? &page["items"] : nullptr;
        if (items && items->is_object() && items->contains(JsonText::key(itemName))) {
            Json &item = (*items)[JsonText::key(itemName)];
            if (item.is_object())
                item["value"] = value.toStdString();
        }
        return;
    }
}

// Several addresses of one item stay apart in the published text by the item's separator code.
void separateAddressParts(Json &document, QList<TPageDef> &pages)
{
    for (qsizetype pageIndex = 0; pageIndex < pages.size(); ++pageIndex) {
        for (TPageItem &item : pages[pageIndex].items) {
            if (!item.isurl || !item.value.contains(MatchSeparator))
                continue;
            const QString separator = item.splitcode.isEmpty() ? QStringLiteral("\r\n") : item.splitcode;
            item.value.replace(MatchSeparator, MatchSeparator + separator);
            storeItemValue(document, pageIndex, item.name, item.value);
        }
    }
}

} // namespace

void MergePageItems(Json &document, TRDataFile &job)
{
    QList<TPageDef> pages;
    PageConfig::PagesFromJson(document, &pages);
    separateAddressParts(document, pages);
    const QDateTime now = currentDateTime();
    for (TRpostpara &parameter : job.postparas) {
        if (parameter.rule.isEmpty())
            continue;
        // The template's own tags first: what the items bring in is data and is never read as tags.
        const QString own = ExpandRandomPick(ExpandTimeFieldMarker(ExpandRandomString(parameter.rule), now));
        parameter.value = ExpandPostTemplate(job, pages, own);
    }
}

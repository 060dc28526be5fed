// The routines of the pages "采集页", "数据项" and "数据整理" of the collection-rule editor, as the window
// offers them to its other pages, the rule tester and the rule text window.
#include "windows/rulecj/frm_pz_cj.h"

#include "windows/rulecj/cjcleaning.h"
#include "windows/rulecj/cjcollectpages.h"
#include "windows/rulecj/cjdataitems.h"
#include "windows/rulecj/pageconfigmodel.h"

QStringList TFrm_pz_cj::pageNames() const
{
    // The model takes a changeable reference, which this const method has to cast for. pageNames
    // reads the document and changes nothing, so the promise of const is kept.
    return CjPageConfigModel(const_cast<Json &>(CjPageConfig)).pageNames();
}

int TFrm_pz_cj::selectedPage() const
{
    return m_collectPages->selectedPage();
}

void TFrm_pz_cj::pages_init()
{
    m_collectPages->pages_init();
}

QString TFrm_pz_cj::pages_save()
{
    // The field and text span that the fault carries are dropped here; a caller that wants to
    // focus the faulty place has to ask m_collectPages itself.
    const std::optional<CjFault> fault = m_collectPages->pages_save();
    return fault ? fault->message : QString();
}

void TFrm_pz_cj::paralist_init()
{
    m_dataItems->paralist_init();
}

void TFrm_pz_cj::paralistshowitem(bool NeedSave)
{
    m_dataItems->paralistshowitem(NeedSave);
}

QString TFrm_pz_cj::paras_itemsave()
{
    const std::optional<CjFault> fault = m_dataItems->paras_itemsave();
    return fault ? fault->message : QString();
}

QString TFrm_pz_cj::paras_chkquote(const QString &pagename)
{
    CjPageConfigModel pages(CjPageConfig);
    const int page = pages.pageIndex(pagename);
    // An unknown page name gives an empty result, the same as a page without a fault.
    return page < 0 ? QString() : pages.paras_chkquote(page);
}

void TFrm_pz_cj::zhengli_init()
{
    m_cleaning->zhengli_init();
}

bool TFrm_pz_cj::zhenglisave()
{
    return m_cleaning->zhenglisave();
}

bool TFrm_pz_cj::zhengliallsave()
{
    return m_cleaning->zhengliallsave();
}

QStringList TFrm_pz_cj::cleaningGroupNames()
{
    // A throwaway model reads the names from the bound field, so the groups shown on the cleaning
    // page are not disturbed.
    CleaningGroupsModel groups;
    groups.load(value(QStringLiteral("zhengliname")).toString(), QString());
    return groups.names();
}

QString TFrm_pz_cj::itemcanquoted(int pageidx, int itemidx, bool issubp)
{
    // Built on the working document, so items added but not yet posted can be offered too. The
    // list rule decides which list values join the names.
    return CjPageConfigModel(CjPageConfig)
        .itemcanquoted(pageidx, itemidx, issubp, value(QStringLiteral("RLlisttitle")).toString());
}

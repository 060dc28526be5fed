#pragma once

#include "windows/rulecj/pageconfigmodel.h"

#include <QObject>

#include <optional>

class CjCollectPages;
class CjItemFields;
class QComboBox;
class QListWidget;
class QPushButton;
class TFrm_pz_cj;

// Page "数据项" of the collection-rule editor: the data items of the page chosen in "当前采集页:", the item
// list with its buttons, and the controls of the item shown (CjItemFields). Nothing here is bound to the
// row: an item reaches the working page configuration (CjPageConfig) by its "保存", by a click on another
// item (which saves the shown one first) or by the rule's save, and the row through configs_save.
//
// Editor state: the position of the item shown (-1: none); the item "保存" is enabled by every edit and
// disabled when the item is saved or freshly shown.
class CjDataItems : public QObject
{
    Q_OBJECT
public:
    explicit CjDataItems(TFrm_pz_cj &window);
    void setCollectPages(CjCollectPages *pages) { m_pages = pages; }
    void setShowGroup(std::function<void(const QString &)> showGroup) { m_showGroup = std::move(showGroup); }

    // The page chosen in "当前采集页:" (-1: none) and the item shown on it (-1: none).
    int currentPage() const;
    int shownItem() const { return m_shown; }

    // "当前采集页:" refilled with the page names, its choice kept by name.
    void refreshPageChoice();
    // A page was chosen on "采集页": its items become the item list (after the shown item's unsaved edits
    // were saved; false, after the message, when they could not be).
    bool choosePage(int page);
    // Double click on an item of "本页采集数据项:": this page shown with that page and item.
    void showItemOf(int page, int item);

    // Refills the item list of the chosen page (the first page when none is chosen) and shows no item.
    void paralist_init();
    // Shows the item selected in the list; with needSave the item shown before is saved first and a
    // refusal keeps it shown. False when the shown item stayed (a refused save).
    bool paralistshowitem(bool needSave);
    // Fills the controls from the item of that name on the chosen page.
    void paras_iteminit(const QString &name);
    // Checks and stores the item shown; nullopt when stored or when none is shown. A fault clears CjSaveOk.
    std::optional<CjFault> paras_itemsave();
    // The item leaves the list and its page; the same position (or the last) is selected; configs_save.
    void paras_itemdel(const QString &name);
    void boxSwitchEnable(bool enable);

    // The message box of a fault, with this page shown, its field focused and its span selected.
    void showFault(const CjFault &fault);
    // Cj_End's step: paras_itemsave with its message; false when refused.
    bool saveForEnd();
    // The unsaved edits of the item shown are kept in the working page configuration, as the rule's save
    // keeps them, without writing the row: they wait for "应用" or "确定" with the rest. True when there were
    // none or they were kept; false, after the message, when the item could not be saved.
    bool keepPendingItem();

private:
    void build();
    CjPageConfigModel pages() const;
    void itemEdited();
    void itemSelected();
    void pageChosen(int index);
    void addItem();
    void deleteItem();
    void moveItem(int delta);
    void saveClicked();
    void fillList();
    void selectRow(int row);
    void afterItemsChanged();

    TFrm_pz_cj &m_window;
    CjCollectPages *m_pages = nullptr;
    std::function<void(const QString &)> m_showGroup;
    int m_shown = -1;
    int m_page = -1; // the page whose items the list shows

    QComboBox *curpage = nullptr;
    QListWidget *Litems = nullptr;
    QPushButton *btn_additem = nullptr;
    QPushButton *btn_delitem = nullptr;
    QPushButton *btn_itemup = nullptr;
    QPushButton *btn_itemdown = nullptr;
    QPushButton *btn_saveitem = nullptr;
    CjItemFields *m_fields = nullptr;
};

#pragma once

#include "windows/rulecj/pageconfigmodel.h"

#include <QObject>

#include <optional>

class CjDataItems;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TFrm_pz_cj;
struct TagFault;

// Page "采集页" of the collection-rule editor: the collection pages of the working page configuration
// (CjPageConfig) in processing order, the name of the selected one with its "保存", and the panel with its
// rules to the next page ("下级页面网址规则", "下级页面网址合成") and its item names ("本页采集数据项:").
// Nothing here is bound to the row: a page reaches CjPageConfig by its "保存", by leaving one of its rules,
// or by the rule's save, and the row through configs_save. Selecting a page also chooses it on "数据项".
class CjCollectPages : public QObject
{
    Q_OBJECT
public:
    explicit CjCollectPages(TFrm_pz_cj &window);
    void setDataItems(CjDataItems *items) { m_items = items; }

    // Refills the page list (a document without pages gets "内容页"), refreshes "当前采集页:", empties the
    // fields and disables the panel; no page is selected.
    void pages_init();
    // Stores the selected page (its name, rule and URL template); nullopt when stored or when none is
    // selected. A fault clears CjSaveOk.
    std::optional<CjFault> pages_save();
    void cjySwitchEnable(bool enable);
    int selectedPage() const;
    // The item names of the selected page shown anew (after items were added, renamed, moved or deleted).
    void refreshItemNames();

    // The message box of a fault, with this page shown and its field focused.
    void showFault(const CjFault &fault);
    // Cj_End's step: pages_save with its message; false when refused.
    bool saveForEnd();

private:
    void build();
    CjPageConfigModel pages() const;
    void showPage(int index);
    void addPage();
    void deletePage();
    void movePage(int delta);
    void saveClicked();
    void pageEdited();
    void checkOnExit(QPlainTextEdit *memo, bool firstLineOnly);
    std::optional<TagFault> leftRule(QPlainTextEdit *memo, bool firstLineOnly, QString &reported);

    TFrm_pz_cj &m_window;
    CjDataItems *m_items = nullptr;

    QListWidget *Lpages = nullptr;
    QPushButton *btn_addpage = nullptr;
    QPushButton *btn_delpage = nullptr;
    QPushButton *btn_pageup = nullptr;
    QPushButton *btn_pagedown = nullptr;
    QLineEdit *pagesname = nullptr;
    QPushButton *btn_savepage = nullptr;
    QWidget *panpage = nullptr;
    QPlainTextEdit *pagesrule = nullptr;
    QPlainTextEdit *pagesurl = nullptr;
    QListWidget *Lpageitems = nullptr;
};

#pragma once

#include "windows/rulecj/listpagesmodel.h"

#include <QObject>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class RadioGroupField;
class TFrm_pz_cj;
class WideNumberEdit;

// Sub-page "多层列表" of the collection-rule editor: the chain of list pages between the main list page and
// the article links (the rule's mlistpages, CjListPages of the window). Nothing here is bound to the row: a
// page reaches CjListPages by its own "保存" and the row when the rule is saved. The panel with the fields
// is disabled until a page is selected; switching pages drops unsaved edits; only the last page can be
// deleted.
class CjListPagesEditor : public QObject
{
    Q_OBJECT
public:
    explicit CjListPagesEditor(TFrm_pz_cj &window);

    // Fills the list from CjListPages; nothing selected.
    void listpages_init();
    // Stores the selected page into CjListPages ("保存"); false, after the message (and with CjSaveOk
    // cleared), when its name is empty, too long or taken.
    bool listpages_save();
    // The selected level, -1 when none.
    int selectedLevel() const;

private:
    void build();
    void showPage(int index);
    void addPage();
    void deletePage();
    void nameEdited(const QString &text);
    void levelEdited(bool rules);
    void storeText();

    TFrm_pz_cj &m_window;
    ListPagesModel m_model;
    bool m_rulesEdited = false; // the shown page's rules changed since it was shown or saved
    QListWidget *Llistpages = nullptr;
    QPushButton *btn_addlistpage = nullptr;
    QPushButton *btn_dellistpage = nullptr;
    QWidget *panlistpage = nullptr;
    QLineEdit *listpagename = nullptr;
    WideNumberEdit *listpagenum = nullptr;
    RadioGroupField *listpagesort = nullptr;
    QPlainTextEdit *listpagerange = nullptr;
    QPlainTextEdit *listpagefx = nullptr;
    QPlainTextEdit *listpageurl = nullptr;
    QPushButton *btn_savelistpage = nullptr;
};

#pragma once

#include "windows/lists/articlelistwindow.h"

class QDateEdit;
class QLineEdit;

// "已发布文章列表": the published rows of table list, by plan, by the date of publication or by a word of
// their title; the selected rows can be marked for publishing again or deleted, every published row
// cleared, and the database file compacted.
class TFrm_clist : public ArticleListWindow
{
    Q_OBJECT
public:
    explicit TFrm_clist(QWidget *parent = nullptr);

    void init() override;

    void planlistSelect();
    void btn_lookClick();
    void btn_searchClick();
    void btn_postClick();
    void btn_delClick();
    void btn_delallClick();
    void btn_vacuumClick();

private:
    QLayout *buildFilterRow();
    ArticleFilter planFilter() const;

    QDateEdit *Timestart = nullptr;
    QDateEdit *Timeend = nullptr;
    QPushButton *btn_look = nullptr;
    QLineEdit *Ekey = nullptr;
    QPushButton *btn_search = nullptr;
    QPushButton *btn_post = nullptr;
    QPushButton *btn_del = nullptr;
    QPushButton *btn_delall = nullptr;
    QPushButton *btn_vacuum = nullptr;
};

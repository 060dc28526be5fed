#pragma once

#include "windows/lists/articlelistwindow.h"

class QDataWidgetMapper;
class QLineEdit;
class QRadioButton;

// "未发布文章列表": the rows of table list not yet published, filtered by state, plan, error code and the
// sensitive flag; the selected rows can be marked processed, waiting or published, deleted, or every
// unpublished row cleared. Title and link of the current row can be edited in place.
class TFrm_list : public ArticleListWindow
{
    Q_OBJECT
public:
    explicit TFrm_list(QWidget *parent = nullptr);

    void init() override;

    // Any change of the radios, the plan, the error code or "敏感文章": the filter starts again from them.
    void RB1Click();
    void tb_actClick();
    void tb_noactClick();
    void tb_postClick();
    void tb_delClick();
    void tb_delallClick();

protected:
    void setWorking(bool working) override;

private:
    QLayout *buildFilterRow();
    QLayout *buildEditRow();
    void followCurrentRow();

    QRadioButton *RB1 = nullptr;
    QRadioButton *RB2 = nullptr;
    QRadioButton *RB3 = nullptr;
    TCjComboBox *errlist = nullptr;
    class QCheckBox *cb_mg = nullptr;
    QLineEdit *Etitle = nullptr;
    QLineEdit *Elink = nullptr;
    QDataWidgetMapper *m_edits = nullptr;
    QPushButton *tb_act = nullptr;
    QPushButton *tb_noact = nullptr;
    QPushButton *tb_post = nullptr;
    QPushButton *tb_del = nullptr;
    QPushButton *tb_delall = nullptr;
};

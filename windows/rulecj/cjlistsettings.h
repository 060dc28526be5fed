#pragma once

#include <QObject>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class RadioGroupField;
class TFrm_pz_cj;
class WideNumberEdit;

// The list settings of a collection rule: on page "基本设置" how many entries of the main list page are
// taken ("全部" getall / "指定数量" getnum), the accepted title length (len_t, lentl) and the order (sort);
// on sub-page "主列表页" the list addresses (Urllist, with "添加自动列表"), the list area and analysis rules
// (RLlist, RLlisttitle) and the link template (Urlfile), each with its tag button, test button and help.
// All are columns of the rule row. Leaving a rule field checks its tags ("规则标记使用错误，请修改", the
// faulty span selected); "列表网址" is trimmed, "网址合成" keeps its first line.
class CjListSettings : public QObject
{
    Q_OBJECT
public:
    explicit CjListSettings(TFrm_pz_cj &window);

    void base_init();

private:
    void buildCounts();
    void buildListPage();
    void addAutoList();

    TFrm_pz_cj &m_window;
    QCheckBox *getall = nullptr;
    WideNumberEdit *getnum = nullptr;
    WideNumberEdit *len_t = nullptr;
    WideNumberEdit *lentl = nullptr;
    RadioGroupField *sort = nullptr;
    QPlainTextEdit *Urllist = nullptr;
    QPlainTextEdit *RLlist = nullptr;
    QPlainTextEdit *RLlisttitle = nullptr;
    QPlainTextEdit *Urlfile = nullptr;
    QPushButton *btn_autolist = nullptr;
};

#pragma once

#include "engine/rules/pageconfig.h"

#include <QObject>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QWidget;
class RadioGroupField;
class RefillComboBox;
class TFrm_pz_cj;
class WideNumberEdit;

// The controls of one data item on the page "数据项" (in the scroll box itembox), each standing for one
// member of the item object: the name, "内容模式:" with the sub-page of each mode ("采集", "指定", "正则"),
// "数据处理", "文件选项" and "自动分词". It shows an item (fill), gives back what the controls hold (read)
// and keeps the rules between the controls: the chosen mode's caption red and bold, the file options'
// interlocks, the typing filters of the name and the extension, the insert buttons of "指定格式:".
// Every user change calls the edited callback; fills do not.
class CjItemFields : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        std::function<void()> edited;                        // any user change of a control
        std::function<QStringList()> quotableNames;          // "数据项": the names the shown item may use
        std::function<QStringList()> groupNames;             // the rule's cleaning groups
        std::function<void(const QString &group)> showGroup; // "编辑数据项" beside a group
    };

    CjItemFields(TFrm_pz_cj &window, QWidget *page, Hooks hooks);

    QScrollArea *box() const { return itembox; }

    // Shows the item (a new item's defaults for TPageItem{} with wschar one blank). The groups drop-downs
    // hold a blank and the rule's groups; a group the rule lacks leaves its drop-down blank. "扩展名:"
    // starts disabled and "有分页" of mode "采集" is disabled for the item "标题".
    void fill(const TPageItem &item);
    // The item as the controls hold it (texts as stored, CR LF).
    TPageItem read() const;
    // The rule of "作为文件网址": "扩展名:" and "分隔符:" enabled exactly while it is checked.
    void applyFileUrlRule();
    // The item scroll box, the name and the three rule memos together (boxSwitchEnable).
    void setEnabled(bool enabled);

    QLineEdit *nameField() const { return itemname; }
    QPlainTextEdit *ruleField() const { return itemrule; }
    QPlainTextEdit *fixField() const { return itemrule_fix; }

private:
    void build(QWidget *page);
    QWidget *buildModes(QWidget *parent);
    QWidget *buildCollectMode(QWidget *parent);
    QWidget *buildFixMode(QWidget *parent);
    QWidget *buildRegexMode(QWidget *parent);
    QGroupBox *buildProcessing(QWidget *parent);
    QGroupBox *buildFileOptions(QWidget *parent);
    QGroupBox *buildSegmentation(QWidget *parent);
    QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption);
    RefillComboBox *groupBox(QWidget *parent, const char *name);
    void showMode(int mode);
    void fillGroups(RefillComboBox *combo, const QString &group);
    void includesFilesClicked(bool checked);
    void fileUrlClicked(bool checked);
    void insertTag(int mode, const QString &prompt, const QString &help, const QString &kind,
                   const QStringList &entries = {});
    void watch(QWidget *field);

    TFrm_pz_cj &m_window;
    Hooks m_hooks;

    QScrollArea *itembox = nullptr;
    QLineEdit *itemname = nullptr;
    QLabel *m_modeCaption = nullptr;
    QButtonGroup *m_modes = nullptr;
    QStackedWidget *pcitemmod = nullptr;
    // "采集"
    QPlainTextEdit *itemrule = nullptr;
    QCheckBox *itemsp = nullptr;
    QCheckBox *itemglobal = nullptr;
    QCheckBox *itemnonull = nullptr;
    // "指定"
    QPlainTextEdit *itemrule_fix = nullptr;
    // "正则"
    QPlainTextEdit *itemrule_regex = nullptr;
    QCheckBox *itemregex_global = nullptr;
    QCheckBox *itemregex_case = nullptr;
    QCheckBox *itemregex_mline = nullptr;
    QCheckBox *itemregex_group = nullptr;
    QCheckBox *itemregex_sp = nullptr;
    QCheckBox *itemregex_null = nullptr;
    // "数据处理"
    WideNumberEdit *itemlen = nullptr;
    RadioGroupField *itemcharcase = nullptr;
    RefillComboBox *itemglz = nullptr;
    RefillComboBox *itemhzl = nullptr;
    QCheckBox *itemfake = nullptr;
    QCheckBox *itemtrim = nullptr;
    QCheckBox *itemdecode = nullptr;
    QCheckBox *itempy = nullptr;
    QCheckBox *itemreviseurl = nullptr;
    QCheckBox *itemtrans = nullptr;
    // "文件选项"
    QCheckBox *itemdown = nullptr;
    QCheckBox *itemisurl = nullptr;
    QLineEdit *itemextname = nullptr;
    QLineEdit *itemsplitcode = nullptr;
    QCheckBox *itemnoreferer = nullptr;
    // "自动分词"
    QGroupBox *itemws = nullptr;
    QLineEdit *itemws_char = nullptr;
    WideNumberEdit *itemws_snum = nullptr;
    WideNumberEdit *itemws_enum = nullptr;
    WideNumberEdit *itemws_slen = nullptr;
    WideNumberEdit *itemws_elen = nullptr;
};

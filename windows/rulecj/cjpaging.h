#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QObject>
#include <QVariant>

class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class RadioGroupField;
class TFrm_pz_cj;
class WideNumberEdit;

// The column subpageflag, which two check boxes on two sub-pages show: "使用逻辑方式" stands for 2,
// "使用采集方式" for 1; checking one clears the other, clearing one stores 0. Bound through its user
// property `flag`; a stored value neither box stands for checks none and stays until the user clicks.
class PagingModeField : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QVariant flag READ flag WRITE setFlag USER true)
public:
    static constexpr int Collect = 1;
    static constexpr int Logic = 2;

    PagingModeField(QCheckBox *logic, QCheckBox *collect, QWidget *parent);

    QVariant flag() const { return m_flag; }
    void setFlag(const QVariant &stored);

private:
    void boxClicked(QCheckBox *box, int value);

    QCheckBox *m_logic;
    QCheckBox *m_collect;
    QVariant m_flag;
};

// A drop-down of the rule's collection page names bound to a name column (spfrompage) through its user
// property `pageName`. A stored name that is no page's shows greyed and stays until the user picks one.
// Opening the list asks for its entries first (aboutToPopup).
class PageNameBox : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(QString pageName READ pageName WRITE setPageName USER true)
public:
    explicit PageNameBox(QWidget *parent = nullptr);

    QString pageName() const;
    void setPageName(const QString &name);
    // New entries; the shown name stays.
    void setNames(const QStringList &names);

    void showPopup() override;

signals:
    void aboutToPopup();

private:
    QString m_unmatched;
};

// Page "数据分页" of the collection-rule editor: the paging of an article page, by counting ("逻辑方式":
// subpageRL2, subpagestart, subpageend, subpagestep, subpageurl2, subpagecode with spcodevalid,
// subpageendcode with spendcodevalid) or by the links found on it ("采集方式": subpagemax, RLpage,
// RLpageurl, URLpage); both name the page they belong to (spfrompage).
class CjPaging : public QObject
{
    Q_OBJECT
public:
    explicit CjPaging(TFrm_pz_cj &window);

    // The sub-page of the shown rule's mode comes to the front: "采集方式" for subpageflag 1, else
    // "逻辑方式".
    void subpage_init();
    // Both drop-downs take the names of the rule's collection pages.
    void spfrompage_init();

private:
    void buildLogic();
    void buildCollect();
    QLineEdit *counterEdit(QWidget *parent, const QString &name);
    PageNameBox *pageNameBox(QWidget *parent, const QString &name);

    TFrm_pz_cj &m_window;
    QCheckBox *subpageflag2 = nullptr;
    QCheckBox *subpageflag1 = nullptr;
    PagingModeField *subpageflag = nullptr;
    PageNameBox *spfrompage2 = nullptr;
    PageNameBox *spfrompage1 = nullptr;
    QPlainTextEdit *subpageRL2 = nullptr;
    QLineEdit *subpagestart = nullptr;
    QLineEdit *subpageend = nullptr;
    WideNumberEdit *subpagestep = nullptr;
    QPlainTextEdit *subpageurl2 = nullptr;
    QLineEdit *subpagecode = nullptr;
    RadioGroupField *spcodevalid = nullptr;
    QLineEdit *subpageendcode = nullptr;
    RadioGroupField *spendcodevalid = nullptr;
    WideNumberEdit *subpagemax = nullptr;
    QPlainTextEdit *RLpage = nullptr;
    QPlainTextEdit *RLpageurl = nullptr;
    QPlainTextEdit *URLpage = nullptr;
};

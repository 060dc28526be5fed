#pragma once

#include <QObject>

class CodePageBox;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TFrm_pz_cj;
class WideNumberEdit;

// The request options of a collection rule on page "基本设置": on the left the attributes whose links are
// made absolute ("有效网址HTML属性名:" urlattr) and the exceptions to that ("网址修正例外" ljxzlw); on the
// right, under the list settings, the code page ("网页编码:" charset, with the panel PanUser
// "自定义CodePage:" usercodepage for the user's own number), the delay between accesses (accessdelay) and
// the switches Compresspage, cachecontrol, isurlencode, usegetpost, usessl, listnorefer and the configs
// member containheader.
class CjRequestOptions : public QObject
{
    Q_OBJECT
public:
    explicit CjRequestOptions(TFrm_pz_cj &window);

    // The shown rule: containheader and the custom code page.
    void load();
    // The panel "自定义CodePage:" shown, with the rule's stored number, exactly while "用户自定义..." is
    // chosen.
    void usercodepage_init();
    // The typed custom code page becomes the rule's: written alone, by id, when it differs from the
    // stored one. False, after the message, when the database refused it.
    bool usercodepage_save();
    // The check of "有效网址HTML属性名" as a step of saving.
    bool urlattrSaveCheck();

private:
    void buildAddresses();
    void buildOptions();
    void usercodepageLeft();
    void testCodePage();

    TFrm_pz_cj &m_window;
    QPlainTextEdit *urlattr = nullptr;
    QPlainTextEdit *ljxzlw = nullptr;
    CodePageBox *charset = nullptr;
    QWidget *PanUser = nullptr;
    QLineEdit *usercodepage = nullptr;
    QPushButton *btn_testcp = nullptr;
    WideNumberEdit *accessdelay = nullptr;
    QCheckBox *containheader = nullptr;
};

#pragma once

#include "gui/ruleeditorframe.h"
#include "windows/rulepost/postconfigs.h"
#include "windows/rulepost/postparams.h"

class CodePageBox;
class ParaGrid;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class RadioGroupField;
class ValueCombo;
class WideNumberEdit;

// Whether the last check of a publishing rule passed. It keeps its value between openings of the editor
// (false when the program starts): closing with the close box posts the pending field edits only when set.
extern bool PostSaveOk;

// The publishing-rule editor "发布配置": the rule tree T_post and six pages of the shown publishing rule (a
// row of rule_post) on the rule-editor frame. The class is split by page over topic files:
//   frm_pz_post.cpp         the window, loading (post_init) and the save sequence (Post_End), the rule texts
//   frm_pz_post_basic.cpp   "基本设置": code page, addresses, replies, length limits
//   frm_pz_post_params.cpp  "发布项" with the parameter grid, and "帐号密码"
//   frm_pz_post_trans.cpp   "语言翻译"
//   frm_pz_post_files.cpp   "文件" and "模拟发布", and the interlock of replies and simulated posting
// The checks, JSON and stored forms live in postparams.h and postconfigs.h.
class TFrm_pz_post : public RuleEditorFrame
{
    Q_OBJECT
public:
    explicit TFrm_pz_post(QWidget *owner = nullptr);
    ~TFrm_pz_post() override;

    // The menu item "发布配置" (N3) and the plan editor's button: the editor on the remembered rule
    // (BaseSettings.recpost), modal; when it closes, recpost holds the rule selected last.
    static int showEditor(QWidget *owner);
    // The open editor, or nullptr.
    static TFrm_pz_post *current();

    // FTP proxy fields enabled exactly when the stored proxy kind is above 0.
    void proxy_init();
    // Loads the shown rule into the unbound controls (a frame's selection does it).
    void post_init();
    // Fills the parameter grid from paralistvalue.
    void para_init();
    // Checks and saves the shown rule; the result is PostSaveOk.
    bool Post_End();
    // Checks the grid and writes paralist and paralistvalue with the row; false (after the message, the
    // faulty cell selected, PostSaveOk cleared) when a row is refused.
    bool parasave();
    // Shows the user-defined code page panel exactly when "用户自定义..." is chosen.
    void usercodepage_init();
    // Writes usercodepage alone, as the edit holds it, when it differs from the stored text.
    bool usercodepage_save();
    // Loads the language lists of the stored service from TransLang.
    void trans_init();
    // Puts TransLang of the chosen service into the row and posts it.
    bool trans_save();
    // Writes configs (sub-path and the three switches) and posts the row.
    bool configs_save();

    // Appends rows to the parameter grid (the import of parameter values); enables "保存" and "应用".
    void appendParameters(const QList<ParaRow> &rows);
    // Writes cookies captured by the login browser into postcookies at once and shows them.
    bool writeCapturedCookies(const QString &cookies);

    QTabWidget *pageControl() const { return m_pageControl; }

protected:
    void ruleInit() override;
    void ruleEnd() override;

private:
    // frm_pz_post.cpp
    void showFieldPage(QWidget *field);
    bool postRow();
    bool checkNameField(QLineEdit *field);
    QString nameFieldExit(QLineEdit *field);

    // frm_pz_post_basic.cpp
    void buildBasicPage();
    void showUserCodePage();
    void charsetcpCloseUp();
    void RzToolButton2Click();
    QString usercodepageExit();
    void TB1Click();

    // frm_pz_post_params.cpp
    void buildParamsPage();
    void buildAccountsPage();
    void paralistAfterEdit(int row);
    void celleditButtonClick(int row);
    void btn_paraaddClick();
    void btn_paradelClick();
    void moveParameter(int step);
    void btn_parasaveClick();
    void btn_pvinClick();
    void btn_pvoutClick();
    void gridChanged();

    // frm_pz_post_trans.cpp
    void buildTransPage();
    void transmodChange();
    void resetLanguages();
    void languageCloseUp(int service);
    // The languages of the stored service's lists (empty for another service).
    TransChoice chosenLanguages() const;

    // frm_pz_post_files.cpp
    void buildFilesPage();
    void buildLoginPostPage();
    void ftpChoiceInit();
    void isproxyChange();
    void enableProxyFields(bool proxied);
    void subPathTime(const QString &format);
    void btnsubpath_customClick();
    void btnsubpath_itemClick();
    void replyAndLoginInit();
    void showReplyAndLogin();
    void isreplyClick();
    void isloginpostClick();
    void Btn_GetCookieClick();
    void postrefererExit(QPlainTextEdit *memo);

    QTabWidget *m_pageControl = nullptr;

    // 基本设置
    CodePageBox *charsetcp = nullptr;
    QWidget *PanUser = nullptr;
    QLineEdit *usercodepage = nullptr;
    QToolButton *RzToolButton2 = nullptr;
    QPlainTextEdit *URLchk = nullptr;
    QToolButton *TB1 = nullptr;
    QPlainTextEdit *URLpost = nullptr;
    QGroupBox *replyGroup = nullptr;
    QCheckBox *isreply = nullptr;
    QLineEdit *replyfield = nullptr;
    QPlainTextEdit *URLreply = nullptr;
    QCheckBox *isubb = nullptr;
    QCheckBox *iscrlf = nullptr;
    WideNumberEdit *Lents = nullptr;
    WideNumberEdit *Lentl = nullptr;
    WideNumberEdit *Lencs = nullptr;
    WideNumberEdit *Lencl = nullptr;
    QCheckBox *iscut = nullptr;

    // 发布项
    QLineEdit *ptitle = nullptr;
    QLineEdit *pcontent = nullptr;
    QLineEdit *puser = nullptr;
    QLineEdit *ppsw = nullptr;
    QLineEdit *psurl = nullptr;
    QLineEdit *pfiles = nullptr;
    ParaGrid *paralist = nullptr;
    QPushButton *btn_paraadd = nullptr;
    QPushButton *btn_paradel = nullptr;
    QPushButton *btn_paraup = nullptr;
    QPushButton *btn_paradown = nullptr;
    QPushButton *btn_parasave = nullptr;
    QPushButton *btn_pvin = nullptr;
    QPushButton *btn_pvout = nullptr;

    // 帐号密码
    QPlainTextEdit *userlist = nullptr;
    QCheckBox *accountmod = nullptr;

    // 语言翻译
    RadioGroupField *transmod = nullptr;
    QWidget *m_transPanels[3] = {};
    QComboBox *m_sourceLang[3] = {};
    QComboBox *m_destLang[3] = {};
    QPlainTextEdit *TransParas = nullptr;

    // 文件
    QPlainTextEdit *URLfile = nullptr;
    QLineEdit *filesubpath = nullptr;
    QCheckBox *FTP = nullptr;
    QCheckBox *cbusesftp = nullptr;
    QCheckBox *cbuseftps = nullptr;
    RadioGroupField *ftppasv = nullptr;
    QSpinBox *ftpdelay = nullptr;
    QLineEdit *FTPserver = nullptr;
    WideNumberEdit *FTPport = nullptr;
    QLineEdit *FTPuser = nullptr;
    QLineEdit *FTPpsw = nullptr;
    QPlainTextEdit *pathfile = nullptr;
    ValueCombo *isproxy = nullptr;
    QLineEdit *proxyurl = nullptr;
    WideNumberEdit *proxyport = nullptr;
    QLineEdit *proxyuser = nullptr;
    QLineEdit *proxypwd = nullptr;

    // 模拟发布
    QCheckBox *isloginpost = nullptr;
    QPlainTextEdit *postaddurl = nullptr;
    QPushButton *Btn_GetCookie = nullptr;
    QPlainTextEdit *postcookies = nullptr;
    QCheckBox *cbsyncookies = nullptr;
    QPlainTextEdit *postreferer = nullptr;
    QPlainTextEdit *postokcode = nullptr;
};

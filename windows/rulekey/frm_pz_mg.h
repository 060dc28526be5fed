#pragma once

#include "gui/ruleeditorframe.h"

#include <QImage>

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;

// Whether the last save of an intermediate rule passed; its save has no check that fails, so "确定" always
// closes. It keeps its value between openings of the editor.
extern bool MgSaveOk;

// The preview of the watermark mark ("图片预览"): the mark over a chessboard, with the chosen transparency.
class MarkPreview : public QWidget
{
    Q_OBJECT
public:
    explicit MarkPreview(QWidget *parent = nullptr);

    void setMark(const QImage &mark);
    void setAlpha(int alpha);
    QImage mark() const { return m_mark; }
    // What the view shows.
    QImage shownImage() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_mark;
    int m_alpha = 255;
};

// The intermediate-rule editor "中间配置": the rule tree T_key and four pages of the shown intermediate rule
// (a row of rule_key) on the rule-editor frame: keywords, sensitive words, the synonym list with paragraph
// shuffling, and the image watermark with its preview. Its plain parts are in keyrule.h.
class TFrm_pz_mg : public RuleEditorFrame
{
    Q_OBJECT
public:
    explicit TFrm_pz_mg(QWidget *owner = nullptr);
    ~TFrm_pz_mg() override;

    // The menu item "中间配置" (N2) and the plan editor's button: the editor on the remembered rule
    // (BaseSettings.recmg), modal; when it closes, recmg holds the rule selected last.
    static int showEditor(QWidget *owner);
    // The open editor, or nullptr.
    static TFrm_pz_mg *current();

    // Trims every line of the memo and drops the empty ones (posted with the row).
    void tidyMemo(QPlainTextEdit *memo);
    // Loads the shown rule into the unbound controls (a frame's selection does it).
    void mg_init();
    // Tidies and saves the shown rule; it has no check that fails.
    bool Mg_End();
    // Writes configs ("imgwzrandom") and posts the row.
    bool configs_save();

    QTabWidget *pageControl() const { return m_pageControl; }

protected:
    void ruleInit() override;
    void ruleEnd() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildKeywordPage();
    void buildSensitivePage();
    void buildSynonymPage();
    void buildWatermarkPage();
    bool postRow();

    void SynwordChange();
    void wordsplitExit();
    void btn_loginClick();
    void RzButton1Click();
    void btn_imgpathClick();
    void DBimgmarkfilenameChange();
    void RBWZ5Click(int position);
    void showPosition(int position);
    void AlphabarChange();
    void AlphabarExit();

    QTabWidget *m_pageControl = nullptr;

    QPlainTextEdit *keytitle = nullptr;
    QPlainTextEdit *keycontent = nullptr;
    QPlainTextEdit *mgtitle = nullptr;
    QPlainTextEdit *mgcontent = nullptr;

    QPlainTextEdit *Synword = nullptr;
    QLabel *Lsynwordnum = nullptr;
    QLineEdit *wordsplit = nullptr;
    QPushButton *btn_login = nullptr;
    QPushButton *RzButton1 = nullptr;
    QSpinBox *usenum = nullptr;
    QSpinBox *psortlevel = nullptr;

    QCheckBox *DBimgmark = nullptr;
    QLineEdit *DBimgmarkfilename = nullptr;
    QPushButton *btn_imgpath = nullptr;
    QButtonGroup *m_positions = nullptr;
    QCheckBox *CBimgwzrandom = nullptr;
    QSlider *Alphabar = nullptr;
    QDoubleSpinBox *logow = nullptr;
    QDoubleSpinBox *logoh = nullptr;
    MarkPreview *ImgView = nullptr;
};

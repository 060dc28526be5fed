// The page "基本设置" of the publishing-rule editor: code page, addresses, replies and length limits.
#include "engine/platform/prompts.h"
#include "gui/codepagechoice.h"
#include "gui/editorwindows.h"
#include "gui/exitchecks.h"
#include "gui/widenumberedit.h"
#include "windows/pagekit.h"
#include "windows/rulepost/frm_pz_post.h"
#include "windows/rulepost/posthelp.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace PageKit;

// Creates the controls row by row, then binds them to columns, then connects the signals.
// usercodepage is the exception: it is not bound, so it needs its own loading in
// usercodepage_init(), its own writing in usercodepage_save() and its own connection that marks
// the rule as changed.
void TFrm_pz_post::buildBasicPage()
{
    QWidget *page = PageKit::addPage(m_pageControl, QStringLiteral("基本设置"), "tsbase");
    // Relies on addPage giving the page a vertical box layout; the static_cast checks nothing, so
    // another layout type there would be undefined behaviour.
    auto *layout = static_cast<QVBoxLayout *>(page->layout());

    charsetcp = new CodePageBox(EditorCodePages(false), page);
    charsetcp->setObjectName(QStringLiteral("charsetcp"));
    // Code page 0 posts in UTF-8: a rule that stores it shows the UTF-8 entry and keeps its 0.
    charsetcp->showAs(0, 65001);
    // Label, edit and test button share this parent, so showUserCodePage() can show or hide all
    // three with one call.
    PanUser = new QWidget(page);
    PanUser->setObjectName(QStringLiteral("PanUser"));
    auto *userRow = new QHBoxLayout(PanUser);
    userRow->setContentsMargins(0, 0, 0, 0);
    usercodepage = new QLineEdit(PanUser);
    usercodepage->setObjectName(QStringLiteral("usercodepage"));
    // Nine digits reach at most 999999999, which still fits a 32-bit int.
    usercodepage->setMaxLength(9);
    usercodepage->setFixedWidth(80);
    usercodepage->setToolTip(QStringLiteral("请填写自定义编码的CodePage值\n可使用测试按钮检测是否有效"));
    RzToolButton2 = new QToolButton(PanUser);
    RzToolButton2->setObjectName(QStringLiteral("RzToolButton2"));
    RzToolButton2->setText(QStringLiteral("测试"));
    RzToolButton2->setToolTip(QStringLiteral("单击测试CodePage"));
    userRow->addWidget(new QLabel(QStringLiteral("自定义CodePage:"), PanUser));
    userRow->addWidget(usercodepage);
    userRow->addWidget(RzToolButton2);
    auto *codeRow = new QHBoxLayout;
    codeRow->addWidget(new QLabel(QStringLiteral("发布编码:"), page));
    codeRow->addWidget(charsetcp);
    codeRow->addSpacing(16);
    codeRow->addWidget(PanUser);
    codeRow->addStretch(1);
    layout->addLayout(codeRow);

    URLchk = oneLineMemo(page, QStringLiteral("URLchk"));
    TB1 = insertButton(page, QStringLiteral("TB1"), QStringLiteral("文章标题"));
    TB1->setToolTip(QStringLiteral("插入文章标题标记，引用采集规则中标题数据项的值"));
    layout->addLayout(captionRow(page, QStringLiteral("检查网址:"),
                                 helpIcon(page, QStringLiteral("Image1"), PostHelpTexts::checkAddress()),
                                 {TB1}));
    layout->addWidget(URLchk);
    URLpost = oneLineMemo(page, QStringLiteral("URLpost"));
    layout->addLayout(captionRow(page, QStringLiteral("发布网址:"),
                                 helpIcon(page, QStringLiteral("Image4"), PostHelpTexts::postAddress()), {},
                                 true));
    layout->addWidget(URLpost);

    replyGroup = new QGroupBox(QStringLiteral("回复"), page);
    auto *replyLayout = new QVBoxLayout(replyGroup);
    isreply = new QCheckBox(QStringLiteral("启用独立回复"), replyGroup);
    isreply->setObjectName(QStringLiteral("isreply"));
    replyfield = new QLineEdit(replyGroup);
    replyfield->setObjectName(QStringLiteral("replyfield"));
    replyfield->setToolTip(QStringLiteral("回复信息所对应的参数名称，为空时默认为“正文”参数"));
    auto *replyRow = new QHBoxLayout;
    replyRow->addWidget(isreply);
    replyRow->addWidget(helpIcon(replyGroup, QStringLiteral("Image2"), PostHelpTexts::reply()));
    replyRow->addSpacing(16);
    replyRow->addWidget(new QLabel(QStringLiteral("回复关联参数名:"), replyGroup));
    replyRow->addWidget(replyfield);
    replyRow->addWidget(note(replyGroup, QStringLiteral("(非数据项名)"), Grey));
    replyRow->addStretch(1);
    replyLayout->addLayout(replyRow);
    URLreply = oneLineMemo(replyGroup, QStringLiteral("URLreply"));
    auto *replyUrlRow = new QHBoxLayout;
    replyUrlRow->addWidget(new QLabel(QStringLiteral("回复网址:"), replyGroup));
    replyUrlRow->addWidget(URLreply, 1);
    replyLayout->addLayout(replyUrlRow);
    layout->addWidget(replyGroup);

    isubb = new QCheckBox(QStringLiteral("使用UBB代码格式"), page);
    isubb->setObjectName(QStringLiteral("isubb"));
    isubb->setToolTip(QStringLiteral("勾选本项，将在文章发布前将内容转换为UBB代码格式；\n\n"
                                     "启用本项时，应勾选“保留换行符”，否则文章将不能正常显示换行；"));
    iscrlf = new QCheckBox(QStringLiteral("保留换行符"), page);
    iscrlf->setObjectName(QStringLiteral("iscrlf"));
    iscrlf->setToolTip(
        QStringLiteral("勾选本项，将保留文章中的windows换行符；\n\n"
                       "网页格式的换行是以<br>、<p>等标识表示，通常情况下不需要勾选此项保留换行符，"
                       "本项适用于文章以非HTML格式发布的情况；"));
    auto *formatRow = new QHBoxLayout;
    formatRow->addWidget(isubb);
    formatRow->addSpacing(24);
    formatRow->addWidget(iscrlf);
    formatRow->addStretch(1);
    layout->addLayout(formatRow);

    Lents = numberField(page, QStringLiteral("Lents"), {.minimum = 0, .maximum = 99999, .blank = 0});
    Lentl = numberField(page, QStringLiteral("Lentl"), {.minimum = 1, .maximum = 99999, .blank = 1});
    Lencs = numberField(page, QStringLiteral("Lencs"), {.minimum = 0, .maximum = 9999999, .blank = 0});
    // The upper limit 9999999999 is beyond a 32-bit integer, so this field could not be a
    // QSpinBox, which holds an int. In all four fields the blank value equals the minimum: 0 for
    // the lower bounds and 1 for the upper ones.
    Lencl = numberField(page, QStringLiteral("Lencl"), {.minimum = 1, .maximum = 9999999999, .blank = 1});
    layout->addLayout(rangeRow(page, QStringLiteral("标题发布字数范围:"), Lents, Lentl));
    auto *bodyRow = rangeRow(page, QStringLiteral("正文发布字数范围:"), Lencs, Lencl);
    iscut = new QCheckBox(QStringLiteral("自动截断"), page);
    iscut->setObjectName(QStringLiteral("iscut"));
    iscut->setToolTip(QStringLiteral("勾选本项，当标题或正文字数超过范围，就会截断；"));
    // Inserts before the last item of the row. With n items the check box takes index n-1; the
    // count is then n+1, so the note below takes index n, right after the check box, and the old
    // last item stays last.
    bodyRow->insertWidget(bodyRow->count() - 1, iscut);
    bodyRow->insertWidget(bodyRow->count() - 1, note(page, QStringLiteral("（1字=2字节）"), Grey));
    layout->addLayout(bodyRow);
    layout->addStretch(1);

    // The text is the column name, which often differs from the control's name: charsetcp holds
    // codepage, and Lents holds Len_t_s. The last length column is spelt len_c_l with a small
    // first letter, unlike the other three.
    bind(charsetcp, QStringLiteral("codepage"));
    bind(URLchk, QStringLiteral("URLchk"));
    bind(URLpost, QStringLiteral("URLpost"));
    bind(isreply, QStringLiteral("isreply"));
    bind(replyfield, QStringLiteral("replyfield"));
    bind(URLreply, QStringLiteral("URLreply"));
    bind(isubb, QStringLiteral("isubb"));
    bind(iscrlf, QStringLiteral("iscrlf"));
    bind(Lents, QStringLiteral("Len_t_s"));
    bind(Lentl, QStringLiteral("Len_t_l"));
    bind(Lencs, QStringLiteral("Len_c_s"));
    bind(Lencl, QStringLiteral("len_c_l"));
    bind(iscut, QStringLiteral("iscut"));

    // The list closes before it takes the new entry: the panel follows the entry itself.
    connect(charsetcp, &QComboBox::currentIndexChanged, this, &TFrm_pz_post::showUserCodePage);
    // Closing the list is a user action, so this slot may mark the rule as changed. The index
    // signal above also comes when a rule is loaded, and its slot therefore does no more than show
    // or hide the panel.
    connect(charsetcp, &CodePageBox::popupClosed, this, &TFrm_pz_post::charsetcpCloseUp);
    connect(RzToolButton2, &QToolButton::clicked, this, &TFrm_pz_post::RzToolButton2Click);
    connect(TB1, &QToolButton::clicked, this, &TFrm_pz_post::TB1Click);
    // clicked is not sent when setChecked() changes the box, so loading a rule does not run
    // isreplyClick().
    connect(isreply, &QCheckBox::clicked, this, &TFrm_pz_post::isreplyClick);
    // textEdited comes from typing and not from setText(), so usercodepage_init() can fill the
    // edit without marking the rule as changed.
    connect(usercodepage, &QLineEdit::textEdited, this, [this] { markChanged(); });
    // Exit checks return a message, or an empty text when the field may be left as it is.
    exitChecks()->add(usercodepage, [this] { return usercodepageExit(); });
    exitChecks()->add(replyfield, [this] { return nameFieldExit(replyfield); });
}

// Replaces whatever the edit holds with the stored text, so a typed value that should survive must
// be written before this is called.
void TFrm_pz_post::usercodepage_init()
{
    usercodepage->setText(value(QStringLiteral("usercodepage")).toString());
    showUserCodePage();
}

void TFrm_pz_post::showUserCodePage()
{
    // Follows the entry chosen in the list and not the stored column, so the panel is right even
    // before the row is posted.
    PanUser->setVisible(charsetcp->currentCodePage() == CustomCodePage);
}

bool TFrm_pz_post::usercodepage_save()
{
    // Having no rule or nothing new counts as success, which lets ruleEnd() go on to its next
    // step. The comparison is exact, so a difference of one blank is enough to cause a write.
    if (!hasRule() || value(QStringLiteral("usercodepage")).toString() == usercodepage->text())
        return true;
    if (writeColumnNow(QStringLiteral("usercodepage"), usercodepage->text()))
        return true;
    // Clears the flag as well as reporting, because ruleEnd() stops on this result without setting
    // anything itself.
    setSaveOk(false);
    prompts().error(QStringLiteral("发布规则保存失败：") + lastError());
    return false;
}

void TFrm_pz_post::charsetcpCloseUp()
{
    // Reloads the stored code page text and refreshes the panel, so after the list closes both
    // agree with the row and the chosen entry.
    usercodepage_init();
    markChanged();
}

void TFrm_pz_post::RzToolButton2Click()
{
    // Three outcomes: no value means there is no verdict and no message is shown, while true and
    // false each have their own message. The test below asks whether a verdict exists, and *usable
    // reads what it is.
    const std::optional<bool> usable = CodePageUsable(usercodepage->text());
    if (!usable)
        return;
    prompts().information(*usable ? QStringLiteral("编码值(codepage)可用")
                                  : QStringLiteral("无效的编码值(codepage)"));
}

QString TFrm_pz_post::usercodepageExit()
{
    QString message;
    // isHidden() asks whether the panel itself was switched off. isVisible() would also be false
    // while another tab is in front, and the check would then be skipped for a panel that is in
    // use. With the panel switched off the text is not judged.
    if (!PanUser->isHidden())
        message = CustomCodePageFault(usercodepage->text());
    if (!message.isEmpty()) {
        setSaveOk(false);
        // Selects the whole refused text, so that the next typing replaces it.
        usercodepage->selectAll();
    }
    // Stored as typed all the same: the window only warns.
    if (value(QStringLiteral("usercodepage")).toString() != usercodepage->text().trimmed())
        usercodepage_save();
    // The message is returned after the text has been stored, so a refused value is reported and
    // kept at the same time.
    return message;
}

void TFrm_pz_post::TB1Click()
{
    // Goes in at the cursor, replacing a selection if there is one, and leaves the rest of the
    // address as it was.
    URLchk->insertPlainText(QStringLiteral("<%title%>"));
    // Returns the focus to the address, so typing continues right after the inserted mark.
    URLchk->setFocus(Qt::OtherFocusReason);
}

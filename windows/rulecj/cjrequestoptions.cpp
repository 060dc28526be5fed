/*
 * Builds the request settings of a rule: address attributes and exceptions on the left, code page,
 * delay and switches on the right. Most widgets are bound to columns of the rule, but two values
 * go their own way: the header option lives in m_window.containheader, and the custom code page is
 * kept in m_window.CjRule and written on leaving its field. The custom row is visible while the
 * code page box stands at CustomCodePage. load() has to run after m_window.containheader has
 * changed, since nothing here refreshes that box by itself.
 */
#include "windows/rulecj/cjrequestoptions.h"

#include "engine/platform/prompts.h"
#include "gui/codepagechoice.h"
#include "gui/exitchecks.h"
#include "gui/widenumberedit.h"
#include "windows/rulecj/cjcheckedfields.h"
#include "windows/rulecj/cjoptionhelp.h"
#include "windows/rulecj/cjpagekit.h"
#include "windows/rulecj/frm_pz_cj.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace CjPageKit;

namespace {
constexpr int CodePageLength = 9;

// The column text serves both as object name and as the bound column, so it must match the column
// exactly. It is read as Latin-1 and the caption as UTF-8.
struct Switch
{
    const char *column;
    const char *caption;
};
// The order fixes the place in the two-column grid: index 4, usessl, goes to row 4 / 2 = 2, column
// 4 % 2 = 0. After these six, containheader takes position 6, which is row 3, column 0.
const Switch switches[] = {
    {"Compresspage", "启用页面压缩"},    {"cachecontrol", "启用页面缓存"},
    {"isurlencode", "网址启用HTTP编码"}, {"usegetpost", "启用POST/GET混合访问"},
    {"usessl", "使用SSL安全链接"},       {"listnorefer", "列表网址无referer"},
};
} // namespace

CjRequestOptions::CjRequestOptions(TFrm_pz_cj &window) : QObject(&window), m_window(window)
{
    buildAddresses();
    buildOptions();
}

void CjRequestOptions::buildAddresses()
{
    QWidget *area = m_window.page(CjPage::BaseLeft);
    auto *layout = static_cast<QVBoxLayout *>(area->layout());

    urlattr = ruleMemo(area, QStringLiteral("urlattr"));
    layout->addLayout(
        fieldHeader(fieldCaption(area, QStringLiteral("有效网址HTML属性名:"), true),
                    helpIcon(area, QStringLiteral("help_urlattr"), CjOptionHelp::urlAttributes())));
    layout->addWidget(urlattr, 1);

    ljxzlw = ruleMemo(area, QStringLiteral("ljxzlw"));
    layout->addLayout(
        fieldHeader(fieldCaption(area, QStringLiteral("网址修正例外")),
                    helpIcon(area, QStringLiteral("help_ljxzlw"), CjOptionHelp::urlExceptions())));
    layout->addWidget(ljxzlw, 1);

    for (QPlainTextEdit *memo : {urlattr, ljxzlw}) {
        m_window.bind(memo, memo->objectName());
        m_window.onUserEdit(memo, [this] { m_window.markListChanged(); });
    }
    // A fault in the attribute names also acts on the window's save state, unlike the exceptions
    // below.
    CjCheckedFields::checkOnExit(m_window, urlattr, CheckUrlAttributes, {.marked = true, .setsSaveOk = true});
    // This check cannot refuse a text: it gives back the tidied lines with an empty message.
    CjCheckedFields::checkOnExit(m_window, ljxzlw, [](const QString &text) {
        return FieldCheck{TidyLines(text), {}};
    });
}

void CjRequestOptions::buildOptions()
{
    QWidget *area = m_window.page(CjPage::BaseRight);
    auto *layout = static_cast<QVBoxLayout *>(area->layout());

    auto *codePageRow = new QHBoxLayout;
    charset = new CodePageBox(EditorCodePages(true), area);
    charset->setObjectName(QStringLiteral("charset"));
    codePageRow->addWidget(new QLabel(QStringLiteral("网页编码:"), area));
    codePageRow->addWidget(charset, 1);
    layout->addLayout(codePageRow);

    PanUser = new QWidget(area);
    PanUser->setObjectName(QStringLiteral("PanUser"));
    auto *userRow = new QHBoxLayout(PanUser);
    userRow->setContentsMargins(0, 0, 0, 0);
    usercodepage = new QLineEdit(PanUser);
    usercodepage->setObjectName(QStringLiteral("usercodepage"));
    usercodepage->setMaxLength(CodePageLength);
    usercodepage->setToolTip(QStringLiteral("请填写自定义编码的CodePage值\n可使用测试按钮检测是否有效"));
    btn_testcp = new QPushButton(QStringLiteral("单击测试CodePage"), PanUser);
    btn_testcp->setObjectName(QStringLiteral("btn_testcp"));
    // In a dialog an auto-default button can be pressed by Enter in a field; this keeps Enter in
    // the code page field from starting the test.
    btn_testcp->setAutoDefault(false);
    userRow->addWidget(new QLabel(QStringLiteral("自定义CodePage:"), PanUser));
    userRow->addWidget(usercodepage, 1);
    userRow->addWidget(btn_testcp);
    PanUser->hide();
    layout->addWidget(PanUser);

    auto *delayRow = new QHBoxLayout;
    accessdelay = new WideNumberEdit({.minimum = 0, .maximum = 9999, .blank = 0}, area);
    accessdelay->setObjectName(QStringLiteral("accessdelay"));
    accessdelay->setFixedWidth(64);
    delayRow->addWidget(new QLabel(QStringLiteral("网址访问延时:"), area));
    delayRow->addWidget(accessdelay);
    delayRow->addWidget(new QLabel(QStringLiteral("秒"), area));
    delayRow->addStretch(1);
    layout->addLayout(delayRow);

    auto *grid = new QGridLayout;
    int position = 0;
    for (const Switch &entry : switches) {
        auto *box = new QCheckBox(QString::fromUtf8(entry.caption), area);
        box->setObjectName(QString::fromLatin1(entry.column));
        m_window.bind(box, box->objectName());
        grid->addWidget(box, position / 2, position % 2);
        ++position;
    }
    // Kept out of the switches table because it is not bound to a column; its clicks are copied to
    // the window by hand further down.
    containheader = new QCheckBox(QStringLiteral("采集页包含HTTP头信息"), area);
    containheader->setObjectName(QStringLiteral("containheader"));
    grid->addWidget(containheader, position / 2, position % 2);
    layout->addLayout(grid);

    m_window.bind(charset, QStringLiteral("charset"));
    m_window.bind(accessdelay, QStringLiteral("accessdelay"));
    // The index signal also comes when code changes the selection, so the custom row follows a
    // newly shown rule. Closing the list is handled apart, because that is where the user's own
    // choice marks the window changed.
    connect(charset, &QComboBox::currentIndexChanged, this, &CjRequestOptions::usercodepage_init);
    connect(charset, &CodePageBox::popupClosed, this, [this] {
        usercodepage_init();
        m_window.markChanged();
    });
    m_window.onUserEdit(containheader, [this] {
        m_window.containheader = containheader->isChecked();
        m_window.markChanged();
    });
    connect(btn_testcp, &QPushButton::clicked, this, &CjRequestOptions::testCodePage);
    m_window.exitChecks()->add(usercodepage, [this] {
        QString message;
        // The text is judged just while the custom row is visible, so a leftover value behind
        // another code page raises no message. An empty message stands for no fault.
        if (PanUser->isVisible() && !(message = CustomCodePageFault(usercodepage->text())).isEmpty()) {
            m_window.setSaveOk(false);
            usercodepage->selectAll();
        }
        // Stored all the same: the run reads a text that is no number as detection.
        if (usercodepage->text() != m_window.CjRule.usercodepage)
            usercodepage_save();
        return message;
    });
}

// The box has no binding, so the value is copied in by hand; the guard marks this as the window's
// own change and not a user edit.
void CjRequestOptions::load()
{
    RuleEditorFrame::ProgrammaticChange loading(m_window);
    containheader->setChecked(m_window.containheader);
}

// Refills the field from the rule's copy whenever the custom entry is current, so switching to
// another code page and back shows the stored text again. With no rule the row is hidden.
void CjRequestOptions::usercodepage_init()
{
    const bool custom = m_window.hasRule() && charset->currentCodePage() == CustomCodePage;
    if (custom) {
        RuleEditorFrame::ProgrammaticChange loading(m_window);
        usercodepage->setText(m_window.CjRule.usercodepage);
    }
    PanUser->setVisible(custom);
}

// Returns true when there is no rule, when the column already holds the text, or after a
// successful write; false means the write failed and the error was shown.
bool CjRequestOptions::usercodepage_save()
{
    if (!m_window.hasRule())
        return true;
    const QString typed = usercodepage->text();
    if (typed == m_window.value(QStringLiteral("usercodepage")).toString()) {
        // The exit check compares the field with this copy, so it is brought into line even when
        // nothing needs writing; otherwise leaving the field would call here again each time.
        m_window.CjRule.usercodepage = typed;
        return true;
    }
    // On failure the copy keeps its old value, so the next time the field is left the texts still
    // differ and the write is tried again.
    if (!m_window.writeColumnNow(QStringLiteral("usercodepage"), typed)) {
        m_window.setSaveOk(false);
        prompts().error(QStringLiteral("采集规则保存失败：") + m_window.lastError());
        return false;
    }
    m_window.CjRule.usercodepage = typed;
    return true;
}

// Applies the same CheckUrlAttributes as the exit check, so saving and leaving the field judge the
// text by one rule.
bool CjRequestOptions::urlattrSaveCheck()
{
    return CjCheckedFields::checkOnSave(m_window, urlattr, CheckUrlAttributes);
}

// Tests the text as typed, whether or not it has been stored. No message box opens when the test
// returns no value.
void CjRequestOptions::testCodePage()
{
    if (const std::optional<QString> message = CodePageTestMessage(usercodepage->text()))
        prompts().information(*message);
}

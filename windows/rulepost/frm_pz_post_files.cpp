// The pages "文件" (display path, sub-folder, FTP/FTPS/SFTP upload and its proxy) and "模拟发布" (posting
// through the site's own form after a login captured in the browser window) of the publishing-rule editor,
// and the interlock of replies and simulated posting.
#include "engine/platform/prompts.h"
#include "engine/rules/valuetemplate.h"
#include "engine/text/text.h"
#include "gui/dlg_inputmsg.h"
#include "gui/exitchecks.h"
#include "gui/loginbrowser.h"
#include "gui/rowfields.h"
#include "gui/valuecombo.h"
#include "windows/pagekit.h"
#include "windows/rulepost/frm_pz_post.h"
#include "windows/rulepost/posthelp.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using namespace PageKit;

namespace {
// Used for the plain one-line fields of both pages. The limit works on text set from code as well
// as on typing: QLineEdit cuts a longer value to maxLength, so a stored value beyond it is shown
// shortened. The name goes through Latin-1 and has to stay plain ASCII.
QLineEdit *textField(QWidget *parent, const char *name, int maxLength)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setMaxLength(maxLength);
    return field;
}

// Captioned fields two a row; an entry without a field leaves its place empty.
QGridLayout *fieldGrid(QWidget *parent, const QList<std::pair<QString, QWidget *>> &fields)
{
    // Made without a parent; the caller's addLayout takes ownership, so a grid that is never added
    // to a layout would leak.
    auto *grid = new QGridLayout;
    for (int i = 0; i < fields.size(); ++i) {
        const auto &[caption, field] = fields.at(i);
        // The index still advances past an empty entry, which is how the proxy grid gets its first
        // row to itself: entry 1 is null, so the address at index 2 starts row 1 instead of moving
        // up beside the proxy type.
        if (!field)
            continue;
        // Each field uses two grid columns, caption then input. Entry 3, for example, lands in row
        // 3 / 2 = 1 with its caption in column (3 % 2) * 2 = 2 and its input in column 3.
        grid->addWidget(new QLabel(caption, parent), i / 2, (i % 2) * 2);
        grid->addWidget(field, i / 2, (i % 2) * 2 + 1);
    }
    return grid;
}

// The echo mode hides the characters on screen only; text() still returns the password as typed.
QLineEdit *passwordField(QWidget *parent, const char *name)
{
    QLineEdit *field = textField(parent, name, 100);
    field->setEchoMode(QLineEdit::Password);
    return field;
}
} // namespace

// Widgets are created from top to bottom, then bound to their rule columns, then connected.
// filesubpath, cbusesftp and cbuseftps get no bind() here, so their handlers have to call
// markChanged() themselves; a new control without a binding needs the same, or edits to it would
// not count as a change.
void TFrm_pz_post::buildFilesPage()
{
    QWidget *page = PageKit::addPage(m_pageControl, QStringLiteral("文件"), "tsfile");
    // The cast is unchecked and relies on addPage giving the page a QVBoxLayout; with another
    // layout type the calls below would be undefined behaviour.
    auto *layout = static_cast<QVBoxLayout *>(page->layout());

    URLfile = oneLineMemo(page, QStringLiteral("URLfile"));
    layout->addLayout(captionRow(page, QStringLiteral("文件显示路径:"),
                                 helpIcon(page, QStringLiteral("Image6"), PostHelpTexts::files())));
    layout->addWidget(URLfile);

    filesubpath = new QLineEdit(page);
    filesubpath->setObjectName(QStringLiteral("filesubpath"));
    filesubpath->setToolTip(QStringLiteral("下载目录的子目录格式，下载文件将保存到此处"));
    auto *subRow = new QHBoxLayout;
    subRow->addWidget(new QLabel(QStringLiteral("文件子目录:"), page));
    subRow->addWidget(filesubpath, 1);
    struct Preset
    {
        // Object name of the button, not a text shown to the user.
        const char *name;
        const char16_t *caption;
        const char16_t *hint;
        const char16_t *format; // nullptr: asked for
    };
    const Preset presets[] = {
        {"btnsubpath_ym", u"年/月", u"目录格式：yyyy/mm/", u"yyyy/mm/"},
        {"btnsubpath_ymd1", u"年月/日", u"目录格式：yyyymm/dd/", u"yyyymm/dd/"},
        {"btnsubpath_ymd2", u"年/月日", u"目录格式：yyyy/mmdd/", u"yyyy/mmdd/"},
        {"btnsubpath_ymd3", u"年/月/日", u"目录格式：yyyy/mm/dd/", u"yyyy/mm/dd/"},
        {"btnsubpath_custom", u"时间", u"使用日期标记设置更多格式", nullptr},
    };
    // The buttons fall into two kinds: those with a format replace the sub-folder at once through
    // subPathTime, while the one with a null format asks for the format first. The lambda holds
    // its own QString because the preset array is gone by the time a button is clicked.
    for (const Preset &preset : presets) {
        QToolButton *button =
            insertButton(page, QString::fromLatin1(preset.name), QString::fromUtf16(preset.caption));
        button->setToolTip(QString::fromUtf16(preset.hint));
        subRow->addWidget(button);
        if (preset.format)
            connect(button, &QToolButton::clicked, this,
                    [this, format = QString::fromUtf16(preset.format)] { subPathTime(format); });
        else
            connect(button, &QToolButton::clicked, this, &TFrm_pz_post::btnsubpath_customClick);
    }
    QToolButton *itemButton = insertButton(page, QStringLiteral("btnsubpath_item"), QStringLiteral("数据项"));
    subRow->addWidget(itemButton);
    connect(itemButton, &QToolButton::clicked, this, &TFrm_pz_post::btnsubpath_itemClick);
    layout->addLayout(subRow);

    FTP = new QCheckBox(QStringLiteral("启用FTP上传文件"), page);
    FTP->setObjectName(QStringLiteral("FTP"));
    cbusesftp = new QCheckBox(QStringLiteral("使用SFTP(SSH协议)"), page);
    cbusesftp->setObjectName(QStringLiteral("cbusesftp"));
    cbuseftps = new QCheckBox(QStringLiteral("使用FTPS(TLS/SSL加密)"), page);
    cbuseftps->setObjectName(QStringLiteral("cbuseftps"));
    auto *switches = new QHBoxLayout;
    switches->addWidget(FTP);
    switches->addSpacing(16);
    switches->addWidget(cbusesftp);
    switches->addSpacing(16);
    switches->addWidget(cbuseftps);
    switches->addStretch(1);
    layout->addLayout(switches);

    // The number beside each caption is the value of that choice; the captions can be reworded
    // freely, but changing a number would change what existing rules select.
    ftppasv = new RadioGroupField(
        QStringLiteral("FTP连接方式:"),
        {{QStringLiteral("PORT"), 0}, {QStringLiteral("PASV"), 1}, {QStringLiteral("自动"), 2}}, page,
        Qt::Horizontal);
    ftppasv->setObjectName(QStringLiteral("ftppasv"));
    ftpdelay = new QSpinBox(page);
    ftpdelay->setObjectName(QStringLiteral("ftpdelay"));
    // Counted in seconds, as the label after the field says; 0 means no delay.
    ftpdelay->setRange(0, 9999);
    ftpdelay->setToolTip(QStringLiteral("上传文件的延时时间，防止过快导致被FTP站点拒绝"));
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(ftppasv, 1);
    modeRow->addSpacing(16);
    modeRow->addWidget(new QLabel(QStringLiteral("FTP延时:"), page));
    modeRow->addWidget(ftpdelay);
    modeRow->addWidget(new QLabel(QStringLiteral("秒"), page));
    layout->addLayout(modeRow);

    FTPserver = textField(page, "FTPserver", 200);
    FTPport = numberField(page, QStringLiteral("FTPport"), {.minimum = 1, .maximum = 99999, .blank = 21});
    FTPuser = textField(page, "FTPuser", 100);
    FTPpsw = passwordField(page, "FTPpsw");
    layout->addLayout(fieldGrid(page, {{QStringLiteral("FTP服务器地址:"), FTPserver},
                                       {QStringLiteral("端口:"), FTPport},
                                       {QStringLiteral("FTP用户名:"), FTPuser},
                                       {QStringLiteral("FTP密码:"), FTPpsw}}));
    pathfile = oneLineMemo(page, QStringLiteral("pathfile"));
    layout->addWidget(new QLabel(QStringLiteral("FTP文件上传路径（非网站URL）"), page));
    layout->addWidget(pathfile);

    // Values and list positions differ: 4 is left out, so the last entry has the value 5 but the
    // index 4. Only the first entry has the value 0, and proxy_init and isproxyChange both rely on
    // that to tell "no proxy" from the rest.
    isproxy = new ValueCombo({{QStringLiteral("不使用"), 0},
                              {QStringLiteral("USER@HOST"), 1},
                              {QStringLiteral("站点"), 2},
                              {QStringLiteral("打开"), 3},
                              {QStringLiteral("透明"), 5}},
                             page);
    isproxy->setObjectName(QStringLiteral("isproxy"));
    proxyurl = textField(page, "proxyurl", 200);
    proxyport = numberField(page, QStringLiteral("proxyport"), {.minimum = 1, .maximum = 99999, .blank = 80});
    proxyuser = textField(page, "proxyuser", 100);
    proxypwd = passwordField(page, "proxypwd");
    // The null entry fills the place to the right of the proxy type, so address and port share the
    // second row and user and password the third.
    layout->addLayout(fieldGrid(page, {{QStringLiteral("FTP代理设置:"), isproxy},
                                       {QString(), nullptr},
                                       {QStringLiteral("代理服务器地址:"), proxyurl},
                                       {QStringLiteral("端口:"), proxyport},
                                       {QStringLiteral("代理用户:"), proxyuser},
                                       {QStringLiteral("代理密码:"), proxypwd}}));
    layout->addStretch(1);

    // The column names are not always the widget names: ftppasv goes to FTPpasv, and the proxy
    // fields take an ftp prefix, as in proxyurl to ftpproxyurl. proxy_init reads ftpisproxy by
    // that same name, so the two places must change together.
    bind(URLfile, QStringLiteral("URLfile"));
    bind(FTP, QStringLiteral("FTP"));
    bind(ftppasv, QStringLiteral("FTPpasv"));
    bind(ftpdelay, QStringLiteral("ftpdelay"));
    bind(FTPserver, QStringLiteral("FTPserver"));
    bind(FTPport, QStringLiteral("FTPport"));
    bind(FTPuser, QStringLiteral("FTPuser"));
    bindPassword(FTPpsw, QStringLiteral("FTPpsw"));
    bind(pathfile, QStringLiteral("pathfile"));
    bind(isproxy, QStringLiteral("ftpisproxy"));
    bind(proxyurl, QStringLiteral("ftpproxyurl"));
    bind(proxyport, QStringLiteral("ftpproxyport"));
    bind(proxyuser, QStringLiteral("ftpproxyuser"));
    bindPassword(proxypwd, QStringLiteral("ftpproxypwd"));

    // textEdited is not emitted by setText, so filling the field while a rule is loaded does not
    // mark it as changed. For the same reason subPathTime calls markChanged() itself.
    connect(filesubpath, &QLineEdit::textEdited, this, [this] { markChanged(); });
    // clicked comes from the user and not from setChecked, so loading a rule neither runs this nor
    // marks a change; ftpChoiceInit has to be called separately after the boxes are set from code.
    connect(cbusesftp, &QCheckBox::clicked, this, [this] {
        ftpChoiceInit();
        markChanged();
    });
    connect(cbuseftps, &QCheckBox::clicked, this, [this] {
        ftpChoiceInit();
        markChanged();
    });
    // activated is emitted only when the user picks an entry. A value set from code does not pass
    // here, which is why proxy_init exists beside isproxyChange.
    connect(isproxy, &QComboBox::activated, this, &TFrm_pz_post::isproxyChange);
    // The field keeps the host: a scheme typed in front of it goes when the field is left.
    exitChecks()->add(FTPserver, [this] {
        const QString tidied = TidiedFtpServer(FTPserver->text());
        // Written back only when tidying altered something, because setText would also move the
        // cursor and drop the undo history of an untouched field.
        if (tidied != FTPserver->text())
            FTPserver->setText(tidied);
        return QString();
    });
}

// Builds the login and cookie controls in the order they are used: switch, login address with the
// capture button, cookies, referer, success code. cbsyncookies is the one input without a bind()
// here and so reports its change by hand.
void TFrm_pz_post::buildLoginPostPage()
{
    QWidget *page = PageKit::addPage(m_pageControl, QStringLiteral("模拟发布"), "tsloginpost");
    auto *layout = static_cast<QVBoxLayout *>(page->layout());

    auto *notes = new QFrame(page);
    notes->setObjectName(QStringLiteral("pannote"));
    notes->setFrameShape(QFrame::StyledPanel);
    auto *noteLines = new QVBoxLayout(notes);
    noteLines->addWidget(note(
        notes, QStringLiteral("1.本功能以用户登录方式，使用网站本身的发布程序发布文章，适用于大部分网站程序"),
        Maroon));
    noteLines->addWidget(
        note(notes, QStringLiteral("2.本功能类似发帖机，请大家勿将其用来在别人的网站作广告群发或恶意灌水"),
             Maroon));
    layout->addWidget(notes);

    isloginpost = new QCheckBox(QStringLiteral("启用模拟Web发布"), page);
    isloginpost->setObjectName(QStringLiteral("isloginpost"));
    auto *switchRow = new QHBoxLayout;
    switchRow->addWidget(isloginpost);
    switchRow->addWidget(helpIcon(page, QStringLiteral("Image8"), PostHelpTexts::simulatedPosting()));
    switchRow->addStretch(1);
    layout->addLayout(switchRow);

    postaddurl = oneLineMemo(page, QStringLiteral("postaddurl"));
    Btn_GetCookie = new QPushButton(QStringLiteral("获取Cookies"), page);
    Btn_GetCookie->setObjectName(QStringLiteral("Btn_GetCookie"));
    // Inside a dialog a push button is auto-default unless told otherwise, and Enter in another
    // field could then open the login window.
    Btn_GetCookie->setAutoDefault(false);
    auto *loginRow = new QHBoxLayout;
    loginRow->addWidget(new QLabel(QStringLiteral("登录网址"), page));
    loginRow->addWidget(postaddurl, 1);
    loginRow->addWidget(Btn_GetCookie);
    layout->addLayout(loginRow);

    postcookies = new QPlainTextEdit(page);
    postcookies->setObjectName(QStringLiteral("postcookies"));
    postcookies->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next field; otherwise it would put a tab character into the cookie text.
    postcookies->setTabChangesFocus(true);
    cbsyncookies = new QCheckBox(QStringLiteral("自动更新Cookies"), page);
    cbsyncookies->setObjectName(QStringLiteral("cbsyncookies"));
    cbsyncookies->setToolTip(
        QStringLiteral("当在cookies栏设置了网站cookies时，允许采集过程中对cookies信息自动更新"));
    auto *cookieRow = new QHBoxLayout;
    cookieRow->addWidget(new QLabel(QStringLiteral("网站COOKIES信息"), page));
    cookieRow->addStretch(1);
    cookieRow->addWidget(cbsyncookies);
    layout->addLayout(cookieRow);
    layout->addWidget(postcookies, 1);

    postreferer = oneLineMemo(page, QStringLiteral("postreferer"));
    layout->addLayout(captionRow(page, QStringLiteral("来源网址（Referer）"),
                                 helpIcon(page, QStringLiteral("Image7"), PostHelpTexts::referer())));
    layout->addWidget(postreferer);
    postokcode = oneLineMemo(page, QStringLiteral("postokcode"));
    layout->addLayout(captionRow(page, QStringLiteral("发布成功特征代码"),
                                 helpIcon(page, QStringLiteral("Image12"), PostHelpTexts::successCode())));
    layout->addWidget(postokcode);

    bind(isloginpost, QStringLiteral("isloginpost"));
    bind(postaddurl, QStringLiteral("postaddurl"));
    bind(postcookies, QStringLiteral("postcookies"));
    bind(postreferer, QStringLiteral("postreferer"));
    bind(postokcode, QStringLiteral("postokcode"));

    // Goes to a handler of its own because ticking this box must also untick the reply switch and
    // update which fields are enabled.
    connect(isloginpost, &QCheckBox::clicked, this, &TFrm_pz_post::isloginpostClick);
    connect(cbsyncookies, &QCheckBox::clicked, this, [this] { markChanged(); });
    connect(Btn_GetCookie, &QPushButton::clicked, this, &TFrm_pz_post::Btn_GetCookieClick);
    // Both memos hold a single line, so they share one exit handler; memo is captured by value
    // since the loop variable ends with each pass. The return type is spelled out because a bare
    // nullopt would be deduced as nullopt_t. The login address is not in this list and is trimmed
    // when Btn_GetCookieClick uses it.
    for (QPlainTextEdit *memo : {postreferer, postokcode})
        exitChecks()->add(memo, [this, memo]() -> std::optional<TagFault> {
            postrefererExit(memo);
            return std::nullopt;
        });
}

// Brings the other FTP controls in line with the SFTP box, which wins: with it ticked, the
// PORT/PASV choice is disabled and FTPS is unticked and hidden. Unticking SFTP shows FTPS again,
// but its earlier tick is not restored. setChecked emits no clicked signal, so the call does not
// run the FTPS handler again.
void TFrm_pz_post::ftpChoiceInit()
{
    const bool sftp = cbusesftp->isChecked();
    ftppasv->setEnabled(!sftp);
    if (sftp)
        cbuseftps->setChecked(false);
    cbuseftps->setVisible(!sftp);
}

// Works from the stored column and not from the combo, so the result does not depend on whether
// the combo has been filled yet. Without a rule the fields are disabled, and an empty or
// non-numeric value does the same, since toInt() then gives 0.
void TFrm_pz_post::proxy_init()
{
    enableProxyFields(hasRule() && value(QStringLiteral("ftpisproxy")).toInt() > 0);
}

// Compares the list index, not the value; the test agrees with the one in proxy_init because the
// entry with value 0 is first. An index of -1, nothing selected, also disables the fields.
void TFrm_pz_post::isproxyChange()
{
    enableProxyFields(isproxy->currentIndex() > 0);
}

void TFrm_pz_post::enableProxyFields(bool proxied)
{
    // The casts give the braced list a single element type; without them the loop would not
    // compile, as the pointers are of different classes.
    for (QWidget *field : {static_cast<QWidget *>(proxyurl), static_cast<QWidget *>(proxyport),
                           static_cast<QWidget *>(proxyuser), static_cast<QWidget *>(proxypwd)})
        field->setEnabled(proxied);
}

// Replaces the whole sub-folder, unlike the data item button, which inserts into it. The format is
// wrapped as a "time" marker, so the field holds the marker and not a finished date.
void TFrm_pz_post::subPathTime(const QString &format)
{
    filesubpath->setText(MarkerText(format, QStringLiteral("time")));
    markChanged();
}

void TFrm_pz_post::btnsubpath_customClick()
{
    // An empty optional means no format was given; the present sub-folder then stays and no change
    // is marked.
    if (const std::optional<QString> format =
            AskInput(this, {.mode = 5, .prompt = QStringLiteral("请设置子目录格式：")}))
        subPathTime(*format);
}

void TFrm_pz_post::btnsubpath_itemClick()
{
    const std::optional<QString> item =
        AskInput(this, {.mode = 1, .prompt = QStringLiteral("请填写对应采集规则数据项名称：")});
    if (!item)
        return;
    // Inserted at the cursor, replacing any selected text, so an item can be joined to a date
    // folder: choose a preset first, then add the item before or after it. In the other order the
    // preset would wipe out the item.
    filesubpath->insert(MarkerText(*item, QStringLiteral("data")));
    markChanged();
}

// Meant for a row just put on display, after both boxes have been set. Unlike the click handlers
// it makes no markChanged() call.
void TFrm_pz_post::replyAndLoginInit()
{
    // A row with both switches on is shown with the reply: the two exclude each other.
    if (isreply->isChecked())
        isloginpost->setChecked(false);
    showReplyAndLogin();
}

// Only reads the two switches, so callers must settle which one is on before calling it. The
// success code is not in the list and stays editable whichever way of posting is chosen.
void TFrm_pz_post::showReplyAndLogin()
{
    URLreply->setEnabled(isreply->isChecked());
    const bool login = isloginpost->isChecked();
    for (QWidget *field : {static_cast<QWidget *>(postaddurl), static_cast<QWidget *>(postcookies),
                           static_cast<QWidget *>(postreferer)})
        field->setEnabled(login);
}

// Only ticking the box clears the other one; unticking it leaves simulated posting as it was, so
// both may be off but not both on. The order matters: the exclusion comes first, then the fields
// follow the final state.
void TFrm_pz_post::isreplyClick()
{
    if (isreply->isChecked())
        isloginpost->setChecked(false);
    showReplyAndLogin();
    markChanged();
}

// Mirror of isreplyClick: the box ticked last wins here, whereas replyAndLoginInit always decides
// for the reply.
void TFrm_pz_post::isloginpostClick()
{
    if (isloginpost->isChecked())
        isreply->setChecked(false);
    showReplyAndLogin();
    markChanged();
}

void TFrm_pz_post::Btn_GetCookieClick()
{
    const QString address = postaddurl->toPlainText().trimmed();
    // A bare scheme counts as nothing typed. The check uses the trimmed text, so spaces alone are
    // refused too.
    if (address.isEmpty() || address == QStringLiteral("http://")) {
        prompts().information(QStringLiteral("请填写正确登录网址"));
        return;
    }
    const std::optional<QString> cookies =
        CaptureLoginCookies(this, {.url = address, .kind = QStringLiteral("post")});
    // No value means nothing was captured, and the cookies already in the memo are kept.
    if (cookies)
        writeCapturedCookies(*cookies);
    // Looks at the memo and not at the captured value, so cookies entered earlier bring up the
    // reminder as well.
    if (!postcookies->toPlainText().isEmpty())
        prompts().information(
            QStringLiteral("在此获取Cookies后请在“系统菜单-基本设置-标识选项页”中选择UserAgent为“本机IE”"));
}

// Keeps the first line of the memo, trimmed: "  abc " followed by a line "xyz" becomes "abc".
// Everything after the first line is dropped when the field is left, which matters when several
// lines are pasted in.
void TFrm_pz_post::postrefererExit(QPlainTextEdit *memo)
{
    const QString text = memo->toPlainText();
    if (text.isEmpty())
        return;
    const QString first = SplitLines(text).value(0).trimmed();
    // Text that is already tidy is not written again, since setPlainText resets the cursor and the
    // undo history.
    if (first != text) {
        // The guard needs a name: an unnamed temporary would be destroyed at the end of its own
        // statement, before setPlainText runs.
        RuleEditorFrame::ProgrammaticChange tidy(*this);
        memo->setPlainText(first);
    }
}

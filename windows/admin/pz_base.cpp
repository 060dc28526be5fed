/*
 * Builds the settings dialog and moves its values between the fields and two stores: one row of
 * the base table, through a model and a data mapper, and the ini options, through
 * BaseSettingsForm. The constructor creates the model, then the tabs, which register their fields,
 * and only then loads both stores. Btn_okClick submits the row, reloads the settings in memory and
 * applies the ini values. The user-agent buttons write their column at once, and done drops
 * whatever else was not submitted.
 */
#include "windows/admin/pz_base.h"

#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/net/browsersettings.h"
#include "engine/platform/prompts.h"
#include "engine/platform/runstate.h"
#include "gui/columnwrite.h"
#include "gui/editorwindows.h"
#include "gui/passwordbinding.h"
#include "gui/radiochoice.h"
#include "gui/widenumberedit.h"
#include "windows/admin/basesettings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDataWidgetMapper>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlTableModel>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
constexpr int WindowWidth = 620;
constexpr int WindowHeight = 470;
const QString RestartHint =
    QStringLiteral("设为0则不自动重启，访问失败不计重试次数，本功能仅在自动工作时生效；");
const QString AgentHint = QStringLiteral("可用于伪装成不同浏览器访问目标网址；");

// A field between its caption and its unit: "访问网络超时时间:" [60] "秒".
QWidget *fieldRow(QWidget *parent, const QString &caption, QWidget *field, const QString &unit,
                  const QString &captionHint = QString())
{
    // The layout makes the field a child of row, whatever parent it was created with. An empty
    // unit leaves out the second label.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(caption, row);
    label->setToolTip(captionHint);
    layout->addWidget(label);
    field->setFixedWidth(70);
    layout->addWidget(field);
    if (!unit.isEmpty()) {
        auto *after = new QLabel(unit, row);
        after->setToolTip(captionHint);
        layout->addWidget(after);
    }
    layout->addStretch(1);
    return row;
}
} // namespace

Tfrm_base::Tfrm_base(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_programPath(QCoreApplication::applicationFilePath())
{
    setObjectName(QStringLiteral("Tfrm_base"));
    setWindowTitle(QStringLiteral("基本设置"));
    applyDataFont(this);
    setFixedSize(WindowWidth, WindowHeight);

    m_model = new QSqlTableModel(this, DM ? DM->FConnbase() : QSqlDatabase());
    // setTable has to come before the tabs are built, because they look up their columns with
    // fieldIndex, which finds none until the table is set.
    m_model->setTable(QStringLiteral("base"));
    // Edits that the mapper passes on stay in the model until submitAll, which is what lets done
    // throw them away with revertAll.
    m_model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    m_mapper = new QDataWidgetMapper(this);
    m_mapper->setModel(m_model);
    m_passwords = new PasswordBinding(m_mapper);

    auto *layout = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("PageControl1"));
    tabs->addTab(buildWorkTab(), QStringLiteral("工作选项"));
    tabs->addTab(buildIdentityTab(), QStringLiteral("标识选项"));
    tabs->addTab(buildFontTab(), QStringLiteral("显示格式"));
    layout->addWidget(tabs, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("Btn_ok"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("Btn_cancel"));
    for (QPushButton *button : {ok, cancel}) {
        // Without auto-default, pressing Enter in a field does not press one of these buttons.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &Tfrm_base::Btn_okClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Loading comes after the tabs, because toFirst fills only the widgets that are already
    // mapped.
    bindRow();
    // Called by hand as well as by the signal, so that the proxy fields are also right when there
    // was no row to load and the choice never changed.
    proxy_init();
    const BaseSettingsForm::IniValues ini = BaseSettingsForm::readIniValues();
    Eaccerr->setNumber(ini.accerr);
    ereboot->setNumber(ini.reboot);
    const QString font =
        iniOptions().DataFontName.isEmpty() ? QStringLiteral("宋体") : iniOptions().DataFontName;
    // Matches the whole name regardless of case. A font that is not installed selects nothing in
    // the list.
    const QList<QListWidgetItem *> matches = fontlist->findItems(font, Qt::MatchFixedString);
    if (!matches.isEmpty()) {
        fontlist->setCurrentItem(matches.first());
        fontlist->scrollToItem(matches.first(), QAbstractItemView::PositionAtCenter);
    }
    // Needed even without a match: Btn_okClick saves the family of the sample, so a stored font
    // missing on this machine is shown with a substitute but its name survives "确定".
    showSample(font);
}

Tfrm_base::~Tfrm_base() = default;

// Only creates and names the field; the caller still has to bind it, with the mapper or, for the
// password, with PasswordBinding.
QLineEdit *Tfrm_base::boundLine(const QString &name, int maxLength)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    return edit;
}

QWidget *Tfrm_base::buildWorkTab()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);

    auto *system = new QGroupBox(QStringLiteral("系统参数"), page);
    auto *grid = new QGridLayout(system);
    // The object name and the column are separate arguments because they can differ: RzDBCheckBox1
    // edits istrimrule. The mapping is added here, so a box made this way is loaded and submitted
    // without further code.
    const auto box = [&](const char *name, const QString &caption, const char *column, int row, int col,
                         const QString &hint = QString()) {
        auto *check = new QCheckBox(caption, system);
        check->setObjectName(QString::fromLatin1(name));
        check->setToolTip(hint);
        grid->addWidget(check, row, col);
        m_mapper->addMapping(check, m_model->fieldIndex(QString::fromLatin1(column)));
    };
    box("isloginrun", QStringLiteral("开机自动运行OV"), "isloginrun", 0, 0);
    box("ismini", QStringLiteral("启动后最小化"), "ismini", 0, 1);
    box("RzDBCheckBox1", QStringLiteral("忽略规则首尾空白字符"), "istrimrule", 0, 2,
        QStringLiteral("勾选本项，将会使采集配置中的各个分析规则的首尾空格、换行等空字符自动忽略，以避免用户"
                       "多输入空格或换行导致规则分析失败；\n"
                       "如果用户需要利用空格或换行来确定规则的首尾边界，则请取消勾选；\n"
                       "注：数据整理不受本项设置影响；"));
    box("isauto", QStringLiteral("OV启动后自动工作"), "isauto", 1, 0);
    box("autoupdate", QStringLiteral("启用自动更新"), "autoupdate", 1, 1);

    auto *readtimeout = new WideNumberEdit({.minimum = 0, .maximum = 99999, .blank = 1}, system);
    readtimeout->setObjectName(QStringLiteral("readtimeout"));
    m_mapper->addMapping(readtimeout, m_model->fieldIndex(QStringLiteral("readtimeout")));
    auto *trymax = new WideNumberEdit({.minimum = 0, .maximum = 99, .blank = 1}, system);
    trymax->setObjectName(QStringLiteral("trymax"));
    trymax->setToolTip(
        QStringLiteral("在进行采集网页、下载文件或上传文件等网络操作时，当操作失败时的重试次数"));
    m_mapper->addMapping(trymax, m_model->fieldIndex(QStringLiteral("trymax")));
    // Not mapped to the row: the constructor fills this field and ereboot from the ini values, and
    // Btn_okClick reads them back. Both ranges include 0, which switches that restart off.
    Eaccerr = new WideNumberEdit({.minimum = 0, .maximum = 99999, .blank = 0}, system);
    Eaccerr->setObjectName(QStringLiteral("Eaccerr"));
    Eaccerr->setToolTip(RestartHint);
    ereboot = new WideNumberEdit({.minimum = 0, .maximum = 99999, .blank = 0}, system);
    ereboot->setObjectName(QStringLiteral("ereboot"));
    ereboot->setToolTip(RestartHint);
    grid->addWidget(fieldRow(system, QStringLiteral("访问网络超时时间:"), readtimeout, QStringLiteral("秒")),
                    2, 0);
    grid->addWidget(fieldRow(system, QStringLiteral("访问网络重试次数:"), trymax, QStringLiteral("次")), 2, 1,
                    1, 2);
    grid->addWidget(fieldRow(system, QStringLiteral("访问网页失败:"), Eaccerr,
                             QStringLiteral("次后自动重启OV"), QStringLiteral("设为0则不自动重启")),
                    3, 0);
    grid->addWidget(fieldRow(system, QStringLiteral("OV运行:"), ereboot, QStringLiteral("小时后自动重启"),
                             QStringLiteral("设为0则不自动重启")),
                    3, 1, 1, 2);
    layout->addWidget(system);

    auto *proxy = new QGroupBox(QStringLiteral("代理设置"), page);
    auto *proxyLayout = new QHBoxLayout(proxy);
    isproxy = new RadioChoice(QStringLiteral("isproxy"), QString(),
                              {QStringLiteral("不使用代理服务器"), QStringLiteral("启用HTTP代理服务器"),
                               QStringLiteral("启用Socket5代理服务器")},
                              proxy);
    isproxy->setFlat(true);
    m_mapper->addMapping(isproxy, m_model->fieldIndex(QStringLiteral("isproxy")));
    auto *choices = new QVBoxLayout;
    choices->addWidget(isproxy);
    auto *proxyget = new QCheckBox(QStringLiteral("仅用于采集"), proxy);
    proxyget->setObjectName(QStringLiteral("RzDBCheckBox2"));
    proxyget->setToolTip(QStringLiteral("启用本选项时，代理设置仅在采集网页时使用，发布时不使用代理设置。"));
    m_mapper->addMapping(proxyget, m_model->fieldIndex(QStringLiteral("proxyget")));
    choices->addWidget(proxyget);
    choices->addStretch(1);
    proxyLayout->addLayout(choices);

    auto *fields = new QFormLayout;
    proxyurl = boundLine(QStringLiteral("proxyurl"), 200);
    m_mapper->addMapping(proxyurl, m_model->fieldIndex(QStringLiteral("proxyURL")));
    proxyport = new WideNumberEdit({.minimum = 1, .maximum = 99999, .blank = 80}, proxy);
    proxyport->setObjectName(QStringLiteral("proxyport"));
    m_mapper->addMapping(proxyport, m_model->fieldIndex(QStringLiteral("proxyport")));
    proxyuser = boundLine(QStringLiteral("proxyuser"), 100);
    m_mapper->addMapping(proxyuser, m_model->fieldIndex(QStringLiteral("proxyuser")));
    proxypwd = boundLine(QStringLiteral("proxypwd"), 100);
    proxypwd->setEchoMode(QLineEdit::Password);
    // The password goes through PasswordBinding instead of straight to the mapper, which is why
    // Btn_okClick has to call prepareSubmit before it submits.
    m_passwords->addPassword(proxypwd, m_model->fieldIndex(QStringLiteral("proxypwd")));
    fields->addRow(QStringLiteral("代理服务器地址:"), proxyurl);
    fields->addRow(QStringLiteral("端口:"), proxyport);
    fields->addRow(QStringLiteral("代理用户:"), proxyuser);
    fields->addRow(QStringLiteral("代理密码:"), proxypwd);
    proxyLayout->addLayout(fields, 1);
    layout->addWidget(proxy);
    layout->addStretch(1);
    // Connected last, since proxy_init touches isproxy and all four proxy fields, which must exist
    // by then.
    connect(isproxy, &RadioChoice::valueChanged, this, &Tfrm_base::proxy_init);
    return page;
}

QWidget *Tfrm_base::buildIdentityTab()
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    // Returns the group and the editor, because the user-agent group later receives the preset
    // buttons and its editor is kept for setUserAgent; the other calls ignore the result.
    const auto memo = [&](const QString &title, const char *name, const char *column, const QString &hint) {
        auto *group = new QGroupBox(title, page);
        auto *groupLayout = new QVBoxLayout(group);
        auto *edit = new QPlainTextEdit(group);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setToolTip(hint);
        groupLayout->addWidget(edit);
        m_mapper->addMapping(edit, m_model->fieldIndex(QString::fromLatin1(column)), "plainText");
        layout->addWidget(group, 1);
        return std::pair{group, edit};
    };
    memo(QStringLiteral("电信劫持HTTP特征码"), "dbTrojancode", "Trojancode", QString());
    auto [agentGroup, agent] =
        memo(QStringLiteral("访问标识 - UserAgent"), "dbuserAgent", "userAgent",
             AgentHint + u'\n' + QStringLiteral("当出现无法正确采集或发布时，可使用“获取本机的UserAgent”。"));
    dbuserAgent = agent;
    auto *presets = new QHBoxLayout;
    const auto presetButton = [&](const QString &caption, const QString &name) {
        auto *button = new QPushButton(caption, agentGroup);
        button->setObjectName(QStringLiteral("btn_") + name);
        button->setAutoDefault(false);
        presets->addWidget(button);
        return button;
    };
    presets->addWidget(new QLabel(QStringLiteral("电脑："), agentGroup));
    // This one asks for the browser's agent at the moment of the click, unlike the presets below,
    // whose text is fixed when the tab is built.
    connect(presetButton(QStringLiteral("本机IE"), QStringLiteral("IE")), &QPushButton::clicked, this,
            &Tfrm_base::useBrowserUserAgent);
    for (const BaseSettingsForm::UserAgentPreset &preset : BaseSettingsForm::UserAgentPresets()) {
        // The list order decides the grouping: presets from Android onwards stand after the phone
        // label, the ones before it after the computer label.
        if (preset.button == u"Android")
            presets->addWidget(new QLabel(QStringLiteral("手机："), agentGroup));
        // The lambda keeps its own copy, since the click comes long after the loop's reference has
        // ended.
        const QString text = preset.text;
        connect(presetButton(preset.button, preset.button), &QPushButton::clicked, this,
                [this, text] { setUserAgent(text); });
    }
    presets->addStretch(1);
    qobject_cast<QVBoxLayout *>(agentGroup->layout())->addLayout(presets);
    memo(QStringLiteral("支持语言（Accept-Language）"), "acceptlan", "acceptlan",
         AgentHint + u'\n' +
             QStringLiteral("当在登录设置或模拟设置中选择“使用IE的cookies”时，应该“获取本机的UserAgent”，以使"
                            "cookies和浏览器一致"));
    return page;
}

QWidget *Tfrm_base::buildFontTab()
{
    auto *page = new QWidget(this);
    auto *layout = new QHBoxLayout(page);
    auto *fonts = new QGroupBox(QStringLiteral("字体"), page);
    auto *fontsLayout = new QVBoxLayout(fonts);
    fontlist = new QListWidget(fonts);
    fontlist->setObjectName(QStringLiteral("fontlist"));
    for (const QString &family : QFontDatabase::families()) {
        auto *item = new QListWidgetItem(family, fontlist);
        item->setFont(QFont(family));
    }
    fontsLayout->addWidget(fontlist);
    layout->addWidget(fonts, 1);
    auto *example = new QGroupBox(QStringLiteral("示例"), page);
    auto *exampleLayout = new QVBoxLayout(example);
    sample = new QLabel(QStringLiteral("Orvinta采集器"), example);
    sample->setObjectName(QStringLiteral("sample"));
    sample->setAlignment(Qt::AlignCenter);
    exampleLayout->addWidget(sample);
    layout->addWidget(example, 1);
    connect(fontlist, &QListWidget::currentTextChanged, this, &Tfrm_base::showSample);
    return page;
}

// The label is more than a preview: its family is the value that Btn_okClick saves, so a change of
// the chosen font has to pass through here.
void Tfrm_base::showSample(const QString &family)
{
    QFont font(family);
    font.setPixelSize(24);
    sample->setFont(font);
}

// Without a row the mapper gets no current index; setUserAgent and Btn_okClick test rowCount for
// that case themselves.
void Tfrm_base::bindRow()
{
    // A failing query leaves the fields empty; there is nothing to tell the user that the console has not.
    if (m_model->select() && m_model->rowCount() > 0)
        m_mapper->toFirst();
}

// Only enables or disables: the four fields keep their contents, and "确定" submits them even while
// the proxy is off.
void Tfrm_base::proxy_init()
{
    const bool enabled = BaseSettingsForm::proxyFieldsEnabled(isproxy->current());
    for (QWidget *field : std::initializer_list<QWidget *>{proxyurl, proxyport, proxyuser, proxypwd})
        field->setEnabled(enabled);
}

// Writes first and shows second, so that a preset the row did not take is not displayed. On
// failure, or when there is no row, the editor's text stays as it was.
void Tfrm_base::setUserAgent(const QString &text)
{
    // The agent is saved at once and alone: "取消" drops the other edits of the row, never this one.
    if (m_model->rowCount() == 0 || !WriteColumnNow(*m_model, 0, QStringLiteral("userAgent"), text)) {
        prompts().warning(QStringLiteral("访问标识保存失败"));
        return;
    }
    dbuserAgent->setPlainText(text);
}

void Tfrm_base::useBrowserUserAgent()
{
    setUserAgent(GetBrowserUserAgent());
}

// Saves in a fixed order: the row, the settings in memory, then the ini values. False means the
// row was not saved and the window stays open.
bool Tfrm_base::Btn_okClick()
{
    // Without a row the database part is skipped, but the font and the restart numbers are still
    // applied.
    if (m_model->rowCount() > 0) {
        if (!m_passwords->prepareSubmit())
            return false;
        // submit moves the field contents into the model's cache, and submitAll then writes that
        // cache to the database.
        m_mapper->submit();
        if (!m_model->submitAll()) {
            prompts().error(QStringLiteral("设置保存失败：") + m_model->lastError().text());
            return false;
        }
    }
    // Reloaded before apply so that the memory already holds the saved row; done reloads once
    // more, after accept.
    LoadBaseSettings();
    // The number fields end at 99999, so the narrowing to int loses nothing.
    const bool autorun = BaseSettingsForm::apply({.dataFont = sample->font().family(),
                                                  .accerr = int(Eaccerr->value()),
                                                  .reboot = int(ereboot->value()),
                                                  .programPath = m_programPath});
    // Only a warning: the row is already saved at this point, so the window closes all the same.
    if (!autorun)
        prompts().warning(BaseSettingsForm::AutorunFailed);
    accept();
    return true;
}

// accept and reject both end in this override. After a successful submitAll the model is clean, so
// the revert matters for a cancelled window, whose edits the mapper may already have passed to the
// model.
void Tfrm_base::done(int result)
{
    // Every way of closing reloads the settings: the user-agent buttons may have changed the row.
    if (m_model->isDirty())
        m_model->revertAll();
    LoadBaseSettings();
    QDialog::done(result);
}

void Tfrm_base::showSettings(QWidget *mainWindow)
{
    execModalWindow(globalWindow<Tfrm_base>(), mainWindow, [](Tfrm_base &) {});
}

// The four pages of the plan editor and their controls.
#include "gui/rowfields.h"
#include "gui/valuecombo.h"
#include "windows/pagekit.h"
#include "windows/plan/frm_plan.h"
#include "windows/plan/rulepicker.h"
#include "windows/rulecj/cjpagekit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace PageKit;

namespace {
constexpr int PickerWidth = 360;
const WideNumberEdit::Range FiveDigits{.minimum = 0, .maximum = 99999, .blank = 0};

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption, const QString &hint = {})
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setToolTip(hint);
    return box;
}

QComboBox *listCombo(QWidget *parent, const char *name, const QStringList &entries)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItems(entries);
    return combo;
}

QPushButton *pushButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

// A control as wide as its caption: a click beside the caption must not tick it.
void addCompact(QVBoxLayout *layout, QWidget *widget)
{
    auto *row = new QHBoxLayout;
    row->addWidget(widget);
    row->addStretch(1);
    layout->addLayout(row);
}

QLabel *grey(QWidget *parent, const QString &text)
{
    return note(parent, text, Grey);
}
} // namespace

QToolButton *TFrm_plan::pickerButton(QWidget *page, const char *name)
{
    auto *button = new QToolButton(page);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(QStringLiteral("..."));
    button->setToolTip(QStringLiteral("打开规则设置"));
    return button;
}

void TFrm_plan::buildBasicPage()
{
    QWidget *page = addPage(m_pageControl, QStringLiteral("基本"), "tsbase");
    auto *layout = static_cast<QVBoxLayout *>(page->layout());

    auto *rules = new QGridLayout;
    const struct
    {
        RulePicker **picker;
        const char *name;
        const char *button;
        const char16_t *caption;
        const char *rtype;
        const char *column;
    } pickers[] = {
        {&tc_cj, "tc_cj", "btn_cj", u"采集规则:", "cj", "rulecj"},
        {&tc_mg, "tc_mg", "btn_mg", u"中间规则:", "mg", "rulemg"},
        {&tc_post, "tc_post", "btn_post", u"发布规则:", "post", "rulepost"},
    };
    int row = 0;
    for (const auto &entry : pickers) {
        RulePicker *picker = *entry.picker = new RulePicker(QString::fromLatin1(entry.name), page);
        picker->setFixedWidth(PickerWidth);
        QToolButton *button = pickerButton(page, entry.button);
        rules->addWidget(CjPageKit::fieldCaption(page, QString::fromUtf16(entry.caption), true), row, 0);
        rules->addWidget(picker, row, 1);
        rules->addWidget(button, row, 2);
        const QString rtype = QString::fromLatin1(entry.rtype);
        const QString column = QString::fromLatin1(entry.column);
        connect(picker, &RulePicker::listClosed, this, &TFrm_plan::pickerListClosed);
        connect(picker, &RulePicker::picked, this,
                [this, picker, column](const QString &id) { rulePicked(picker, column, id); });
        connect(button, &QToolButton::clicked, this,
                [this, picker, rtype] { openRuleEditor(picker, rtype); });
        ++row;
    }
    rules->setColumnStretch(3, 1);
    layout->addLayout(rules);

    plandelaymin = numberField(page, QStringLiteral("plandelaymin"), FiveDigits);
    plandelaymin->setToolTip(QStringLiteral("本方案中两篇文章之间的执行采集间隔时间最小值"));
    plandelaymax = numberField(page, QStringLiteral("plandelaymax"), FiveDigits);
    plandelaymax->setToolTip(QStringLiteral("本方案中两篇文章之间的执行采集间隔时间最大值"));
    dayaction = numberField(page, QStringLiteral("dayaction"), FiveDigits);
    dayaction->setToolTip(QStringLiteral("本项用于自动工作时此方案每天的执行次数限定，手动采集不受次数限制，"
                                         "0为不限制每日自动执行次数"));
    postnum = numberField(page, QStringLiteral("postnum"), FiveDigits);
    postnum->setToolTip(QStringLiteral("本项用于自动工作时每一次执行方案的文章成功发布数量限定\n"
                                       "手动采集不受此限制，0为不限制文章成功发布数量。"));
    nextplandelay =
        numberField(page, QStringLiteral("nextplandelay"), {.minimum = 0, .maximum = 9999999, .blank = 0});
    nextplandelay->setToolTip(QStringLiteral("与下一方案的间隔时间"));
    dbsort = new ValueCombo({{QStringLiteral("先发布文章"), 0}, {QStringLiteral("先上传文件"), 1}}, page);
    dbsort->setObjectName(QStringLiteral("dbsort"));
    dbsort->setToolTip(QStringLiteral("调整文件上传和文章发布的顺序"));

    auto *numbers = new QGridLayout;
    const auto numberRow = [&](int at, const QString &caption, QList<QWidget *> widgets) {
        numbers->addWidget(new QLabel(caption, page), at, 0);
        auto *line = new QHBoxLayout;
        for (QWidget *widget : widgets)
            line->addWidget(widget);
        line->addStretch(1);
        numbers->addLayout(line, at, 1);
    };
    numberRow(0, QStringLiteral("采集间隔:"),
              {plandelaymin, new QLabel(QStringLiteral("秒 —"), page), plandelaymax,
               new QLabel(QStringLiteral("秒"), page)});
    numberRow(1, QStringLiteral("方案执行次数:"),
              {dayaction, new QLabel(QStringLiteral("/天"), page), grey(page, QStringLiteral("0为不限制"))});
    numberRow(
        2, QStringLiteral("文章发布数:"),
        {postnum, new QLabel(QStringLiteral("/篇/方案"), page), grey(page, QStringLiteral("0为不限制"))});
    numberRow(3, QStringLiteral("方案间隔:"), {nextplandelay, new QLabel(QStringLiteral("秒"), page)});
    numberRow(4, QStringLiteral("发布顺序:"), {dbsort});
    layout->addLayout(numbers);

    selfchk = checkBox(page, "selfchk", QStringLiteral("文章重复检查范围仅限本方案"));
    addCompact(layout, selfchk);
    RzDBRadioGroup1 = new RadioGroupField(QStringLiteral("本地检查模式:"),
                                          {{QStringLiteral("不检查重复"), 3},
                                           {QStringLiteral("按网址检查"), 0},
                                           {QStringLiteral("按标题检查"), 1},
                                           {QStringLiteral("网址和标题"), 2}},
                                          page, Qt::Horizontal);
    RzDBRadioGroup1->setObjectName(QStringLiteral("RzDBRadioGroup1"));
    RzDBRadioGroup1->setToolTip(QStringLiteral("在本地数据库检查文章是否重复\n"
                                               "按网址检查：网址相同即认为文章重复，不予采集；\n"
                                               "按标题检查：标题相同即认为文章重复，不予采集；\n"
                                               "网址和标题：网址和标题都相同才认为文章重复，不予采集；"));
    layout->addWidget(RzDBRadioGroup1);
    CBnosaveclist =
        checkBox(page, "CBnosaveclist", QStringLiteral("不保存已发布文章记录"),
                 QStringLiteral("发布成功的文章，将在下一次执行本方案时从已发布文章列表自动删除记录\n"
                                "选择本项时，本地文章重复检查效果将受到影响。"));
    CBrepost = checkBox(page, "CBrepost", QStringLiteral("自动重发失败文章"),
                        QStringLiteral("采集或发布失败的文章，将在下一次执行本方案时自动重新采集发布。\n"
                                       "本功能应慎用，避免较多失败文章循环重发导致占用方案执行时间。"));
    auto *options = new QHBoxLayout;
    options->addWidget(CBnosaveclist);
    options->addSpacing(24);
    options->addWidget(CBrepost);
    options->addStretch(1);
    layout->addLayout(options);
    layout->addStretch(1);

    bind(plandelaymin, QStringLiteral("plandelay"));
    bind(dayaction, QStringLiteral("dayaction"));
    bind(postnum, QStringLiteral("postnum"));
    bind(dbsort, QStringLiteral("postsort"));
    bind(selfchk, QStringLiteral("selfchk"));
    bind(RzDBRadioGroup1, QStringLiteral("chkmode"));
    for (QWidget *field :
         std::initializer_list<QWidget *>{plandelaymax, nextplandelay, CBnosaveclist, CBrepost})
        onUserEdit(field, [this] { markChanged(); });
    onUserEdit(dayaction, [this] { quotaChanged(); });
    onUserEdit(postnum, [this] { quotaChanged(); });
}

void TFrm_plan::buildFilesPage()
{
    QWidget *page = addPage(m_pageControl, QStringLiteral("文件"), "tsfile");
    auto *layout = static_cast<QVBoxLayout *>(page->layout());

    forcepost =
        checkBox(page, "forcepost", QStringLiteral("文件传送失败时强制发布文章"),
                 QStringLiteral("在下载或上传文件发生错误后，仍然继续发布该篇文章，此功能不影响自动采集"));
    deldownfile = checkBox(
        page, "deldownfile", QStringLiteral("发布后本地自动删除下载文件"),
        QStringLiteral("在网站服务器上运行时，通常不用FTP上传，此时不要选择“文件上传后本地自动删除”，"
                       "保存路径选择为网站里的文件存放目录即可；"));
    delerrfile =
        checkBox(page, "delerrfile", QStringLiteral("图片下载失败时删除图片代码"),
                 QStringLiteral("在下载图片文件失败时，将图片代码(IMG标签或EMBED标签)从采集信息中删除"));
    keepfilename = checkBox(page, "keepfilename", QStringLiteral("使用下载文件原名"),
                            QStringLiteral("勾选本项时，采集下载的文件将保留原名。\n"
                                           "如果无法获取文件名，则使用自动编号文件名。"));
    auto *switches = new QGridLayout;
    switches->addWidget(forcepost, 0, 0);
    switches->addWidget(deldownfile, 0, 1);
    switches->addWidget(delerrfile, 1, 0);
    switches->addWidget(keepfilename, 1, 1);
    auto *head = new QHBoxLayout;
    head->addLayout(switches);
    head->addStretch(1);
    head->addWidget(helpIcon(page, QStringLiteral("Image1"), {PlanHelpTitle, PlanFilesHelp()}), 0,
                    Qt::AlignTop);
    layout->addLayout(head);

    prename = new QLineEdit(page);
    prename->setObjectName(QStringLiteral("prename"));
    prename->setToolTip(QStringLiteral("给自动命名的下载文件加上前缀名称"));
    prename->setFixedWidth(160);
    filepath = new QLineEdit(page);
    filepath->setObjectName(QStringLiteral("filepath"));
    filepath->setToolTip(QStringLiteral("下载文件在本地的保存位置"));
    QPushButton *browse = pushButton(page, "btn_filepath", QStringLiteral("浏览.."));
    filesubpath = new QLineEdit(page);
    filesubpath->setObjectName(QStringLiteral("filesubpath"));
    filesubpath->setToolTip(QStringLiteral("下载目录的子目录格式，下载文件将保存到此处"));

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("自动命名前缀:"), page), 0, 0);
    fields->addWidget(prename, 0, 1, Qt::AlignLeft);
    fields->addWidget(new QLabel(QStringLiteral("本地下载目录:"), page), 1, 0);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(filepath, 1);
    pathRow->addWidget(browse);
    fields->addLayout(pathRow, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("下载子目录:"), page), 2, 0);
    fields->addWidget(filesubpath, 2, 1);
    auto *presets = new QHBoxLayout;
    const struct
    {
        const char *name;
        const char16_t *caption;
        const char16_t *format; // nullptr: asked for
    } presetButtons[] = {
        {"btnsubpath_ym", u"年/月", u"yyyy/mm/"},       {"btnsubpath_ymd1", u"年月/日", u"yyyymm/dd/"},
        {"btnsubpath_ymd2", u"年/月日", u"yyyy/mmdd/"}, {"btnsubpath_ymd3", u"年/月/日", u"yyyy/mm/dd/"},
        {"btnsubpath_custom", u"时间", nullptr},
    };
    for (const auto &preset : presetButtons) {
        QToolButton *button =
            insertButton(page, QString::fromLatin1(preset.name), QString::fromUtf16(preset.caption));
        presets->addWidget(button);
        if (preset.format)
            connect(button, &QToolButton::clicked, this,
                    [this, format = QString::fromUtf16(preset.format)] { subPathTime(format); });
        else
            connect(button, &QToolButton::clicked, this, &TFrm_plan::btnsubpath_customClick);
    }
    presets->itemAt(presets->count() - 1)->widget()->setToolTip(QStringLiteral("使用日期标记设置更多格式"));
    QToolButton *itemButton = insertButton(page, QStringLiteral("btnsubpath_item"), QStringLiteral("数据项"));
    itemButton->setToolTip(QStringLiteral("引用数据项取值"));
    presets->addWidget(itemButton);
    presets->addStretch(1);
    fields->addLayout(presets, 3, 1);
    layout->addLayout(fields);

    samefile = new RadioGroupField(
        QStringLiteral("目录同名文件:"),
        {{QStringLiteral("跳过"), 1}, {QStringLiteral("覆盖"), 2}, {QStringLiteral("更名"), 0}}, page,
        Qt::Horizontal);
    samefile->setObjectName(QStringLiteral("samefile"));
    samefile->setToolTip(QStringLiteral("选择下载文件到同一目录时对同名文件的处理方式"));
    addCompact(layout, samefile);
    layout->addStretch(1);

    bind(forcepost, QStringLiteral("forcepost"));
    bind(deldownfile, QStringLiteral("deldownfile"));
    bind(delerrfile, QStringLiteral("delerrfile"));
    bind(keepfilename, QStringLiteral("keepfilename"));
    bind(prename, QStringLiteral("prename"));
    bind(filepath, QStringLiteral("filepath"));
    bind(samefile, QStringLiteral("samefile"));
    onUserEdit(filesubpath, [this] { markChanged(); });
    onUserEdit(prename, [this] { prenameChange(); });
    connect(browse, &QPushButton::clicked, this, &TFrm_plan::filepathBrowse);
    connect(itemButton, &QToolButton::clicked, this, &TFrm_plan::btnsubpath_itemClick);
}

void TFrm_plan::buildTimePage()
{
    QWidget *page = addPage(m_pageControl, QStringLiteral("定时"), "tstime");
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    istime = checkBox(page, "istime", QStringLiteral("启用方案定时"));
    addCompact(layout, istime);
    bind(istime, QStringLiteral("istime"));

    const auto timeEdit = [page](const char *name) {
        auto *edit = new QTimeEdit(page);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        return edit;
    };
    Timestart = timeEdit("Timestart");
    Timeend = timeEdit("Timeend");
    auto *times = new QHBoxLayout;
    times->addWidget(new QLabel(QStringLiteral("起始时间:"), page));
    times->addWidget(Timestart);
    times->addSpacing(24);
    times->addWidget(new QLabel(QStringLiteral("结束时间:"), page));
    times->addWidget(Timeend);
    times->addStretch(1);
    layout->addLayout(times);

    auto *days = new QGroupBox(QStringLiteral("星期"), page);
    auto *dayRow = new QHBoxLayout(days);
    const char16_t *const dayNames[] = {u"星期日", u"星期一", u"星期二", u"星期三",
                                        u"星期四", u"星期五", u"星期六"};
    for (int day = 1; day <= 7; ++day) {
        auto *box = new QCheckBox(QString::fromUtf16(dayNames[day - 1]), days);
        box->setObjectName(QStringLiteral("week%1").arg(day));
        box->setChecked(true);
        dayRow->addWidget(box);
        m_weeks.append(box);
        onUserEdit(box, [this] { markChanged(); });
    }
    layout->addWidget(days);
    layout->addStretch(1);
    for (QTimeEdit *edit : {Timestart, Timeend})
        connect(edit, &QTimeEdit::timeChanged, this, [this] {
            if (!isLoading())
                markChanged();
        });
}

void TFrm_plan::buildLogPage()
{
    QWidget *page = addPage(m_pageControl, QStringLiteral("日志"), "tslog");
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    log_use = checkBox(page, "log_use", QStringLiteral("启用日志"));
    addCompact(layout, log_use);

    log_type =
        listCombo(page, "log_type", {QStringLiteral("全部"), QStringLiteral("警告"), QStringLiteral("错误")});
    log_datainfo = checkBox(page, "log_datainfo", QStringLiteral("工作记录"));
    log_datapost = checkBox(page, "log_datapost", QStringLiteral("发送代码"));
    log_dataresult = checkBox(page, "log_dataresult", QStringLiteral("返回信息"));
    log_path = new QLineEdit(page);
    log_path->setObjectName(QStringLiteral("log_path"));
    QPushButton *browse = pushButton(page, "btn_logpath", QStringLiteral("浏览..."));
    QPushButton *open = pushButton(page, "btn_openlog", QStringLiteral("打开日志位置"));
    log_maxsize = new QSpinBox(page);
    log_maxsize->setObjectName(QStringLiteral("log_maxsize"));
    log_maxsize->setRange(PlanLogSettings::MinimumMaxSize, PlanLogSettings::MaximumMaxSize);
    log_maxsize->setGroupSeparatorShown(true);
    log_cycle = listCombo(
        page, "log_cycle",
        {QStringLiteral("一天"), QStringLiteral("三天"), QStringLiteral("一周"), QStringLiteral("一月")});

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("类型:"), page), 0, 0);
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(log_type);
    typeRow->addSpacing(24);
    typeRow->addWidget(log_datainfo);
    typeRow->addWidget(log_datapost);
    typeRow->addWidget(log_dataresult);
    typeRow->addStretch(1);
    grid->addLayout(typeRow, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("保存目录:"), page), 1, 0);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(log_path, 1);
    pathRow->addWidget(browse);
    pathRow->addWidget(open);
    grid->addLayout(pathRow, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("最大文件大小:"), page), 2, 0);
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(log_maxsize);
    sizeRow->addWidget(new QLabel(QStringLiteral("K 字节"), page));
    sizeRow->addStretch(1);
    grid->addLayout(sizeRow, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("计划:"), page), 3, 0);
    auto *cycleRow = new QHBoxLayout;
    cycleRow->addWidget(log_cycle);
    cycleRow->addStretch(1);
    grid->addLayout(cycleRow, 3, 1);
    layout->addLayout(grid);
    layout->addStretch(1);

    for (QWidget *field : std::initializer_list<QWidget *>{log_use, log_type, log_datainfo, log_datapost,
                                                           log_dataresult, log_path, log_cycle})
        onUserEdit(field, [this] { markChanged(); });
    connect(log_maxsize, &QSpinBox::valueChanged, this, [this] {
        if (!isLoading())
            markChanged();
    });
    connect(browse, &QPushButton::clicked, this, &TFrm_plan::logPathBrowse);
    connect(open, &QPushButton::clicked, this, &TFrm_plan::openLogFolder);
}

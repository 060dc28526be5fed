// The pages "发布项" (parameter names and the parameter grid) and "帐号密码" of the publishing-rule editor.
#include "engine/platform/prompts.h"
#include "gui/exitchecks.h"
#include "windows/memolines.h"
#include "windows/pagekit.h"
#include "windows/rulecj/cjpagekit.h"
#include "windows/rulepost/frm_pz_post.h"
#include "windows/rulepost/paragrid.h"
#include "windows/rulepost/posthelp.h"
#include "windows/rulepost/win_posteditor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace PageKit;

namespace {
// Limit in characters for each parameter name field; QLineEdit also cuts longer names set from
// code.
constexpr int NameLength = 50;

const QString ParameterUrlHint = QStringLiteral(
    "您可以根据需要使用来源URL，此处填写发布时的参数名；\n\n来源URL，即你所采集的文章的URL地址；\n\n"
    "不使用则留空或随意填写；");
const QString FileListHint =
    QStringLiteral("您可以根据需要使用文件列表，此处填写发布时的参数名；\n\n"
                   "文件列表，即使用FTP上传的所有文件（包括图片）名,文件名含文件显示URL路径；\n\n"
                   "文件列表可以用来在接口处对文章的附件做处理，也可用于软件下载一类网站设计接口；\n\n"
                   "不使用则留空或随意填写；");

// Auto-default is off so that Enter, pressed while working in the grid or a name field, does not
// press one of these buttons when the editor sits in a dialog.
QPushButton *gridButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}
} // namespace

// The page stores its data in two ways. The name fields are bound to their columns one by one; the
// grid is not bound, but is filled by para_init and written back by parasave, so a grid edit
// reaches the rule only through that save.
void TFrm_pz_post::buildParamsPage()
{
    QWidget *page = PageKit::addPage(m_pageControl, QStringLiteral("发布项"), "tsparas");
    auto *layout = static_cast<QVBoxLayout *>(page->layout());

    auto *names = new QGridLayout;
    // One name serves as both the object name and the bound column, so renaming a field here also
    // changes where it is stored. The column argument counts caption and input pairs: row 2,
    // column 1 puts the caption in grid column 2 and the input in column 3.
    const auto nameField = [&](const char *name, const QString &caption, int row, int column,
                               const QString &hint = QString(), bool required = false) {
        auto *field = new QLineEdit(page);
        field->setObjectName(QString::fromLatin1(name));
        field->setMaxLength(NameLength);
        field->setToolTip(hint);
        QLabel *label = CjPageKit::fieldCaption(page, caption, required);
        label->setToolTip(hint);
        names->addWidget(label, row, column * 2);
        names->addWidget(field, row, column * 2 + 1);
        bind(field, QString::fromLatin1(name));
        return field;
    };
    ptitle = nameField("ptitle", QStringLiteral("标题发布参数名:"), 0, 0, QString(), true);
    pcontent = nameField("pcontent", QStringLiteral("正文发布参数名:"), 0, 1);
    puser = nameField("puser", QStringLiteral("用户发布参数名:"), 1, 0);
    ppsw = nameField("ppsw", QStringLiteral("密码发布参数名:"), 1, 1);
    psurl = nameField("psurl", QStringLiteral("文章网址发布参数名:"), 2, 0, ParameterUrlHint);
    pfiles = nameField("pfiles", QStringLiteral("文件列表发布参数名:"), 2, 1, FileListHint);
    layout->addLayout(captionRow(page, QStringLiteral("发布项参数名"),
                                 helpIcon(page, QStringLiteral("Image3"), PostHelpTexts::parameterNames())));
    layout->addLayout(names);

    layout->addLayout(captionRow(page, QStringLiteral("参数取值:"),
                                 helpIcon(page, QStringLiteral("Image5"), PostHelpTexts::parameterValues())));
    paralist = new ParaGrid(page);
    layout->addWidget(paralist, 1);
    auto *buttons = new QHBoxLayout;
    btn_paraadd = gridButton(page, QStringLiteral("btn_paraadd"), QStringLiteral("增加发布项"));
    btn_paradel = gridButton(page, QStringLiteral("btn_paradel"), QStringLiteral("删除发布项"));
    btn_paraup = gridButton(page, QStringLiteral("btn_paraup"), QStringLiteral("上移"));
    btn_paradown = gridButton(page, QStringLiteral("btn_paradown"), QStringLiteral("下移"));
    btn_parasave = gridButton(page, QStringLiteral("btn_parasave"), QStringLiteral("保存"));
    btn_pvin = gridButton(page, QStringLiteral("btn_pvin"), QStringLiteral("导入"));
    btn_pvout = gridButton(page, QStringLiteral("btn_pvout"), QStringLiteral("导出"));
    for (QPushButton *button : {btn_paraadd, btn_paradel, btn_paraup, btn_paradown, btn_parasave})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(btn_pvin);
    buttons->addWidget(btn_pvout);
    layout->addLayout(buttons);
    // Nothing is selected or edited yet; para_init, gridChanged and the selection handler turn
    // these two on.
    btn_parasave->setEnabled(false);
    btn_paradel->setEnabled(false);

    for (QLineEdit *field : {ptitle, pcontent, puser, psurl, pfiles})
        exitChecks()->add(field, [this, field] { return nameFieldExit(field); });
    // The current row is -1 when no cell is current, for instance after the grid is emptied, and
    // deleting is then switched off.
    connect(paralist, &QTableWidget::currentCellChanged, this,
            [this](int row) { btn_paradel->setEnabled(row >= 0 && row < paralist->rowCount()); });
    // The change is recorded at once for either column, while only a name needs the later check in
    // paralistAfterEdit.
    connect(paralist, &ParaGrid::cellEdited, this, [this](int row, int column) {
        gridChanged();
        // Answered after the in-place edit has closed: a box shown while it commits would commit it again.
        if (column == ParaGrid::NameColumn)
            QMetaObject::invokeMethod(
                this, [this, row] { paralistAfterEdit(row); }, Qt::QueuedConnection);
    });
    connect(paralist, &ParaGrid::valueButtonClicked, this, &TFrm_pz_post::celleditButtonClick);
    connect(btn_paraadd, &QPushButton::clicked, this, &TFrm_pz_post::btn_paraaddClick);
    connect(btn_paradel, &QPushButton::clicked, this, &TFrm_pz_post::btn_paradelClick);
    connect(btn_paraup, &QPushButton::clicked, this, [this] { moveParameter(-1); });
    connect(btn_paradown, &QPushButton::clicked, this, [this] { moveParameter(1); });
    connect(btn_parasave, &QPushButton::clicked, this, &TFrm_pz_post::btn_parasaveClick);
    connect(btn_pvin, &QPushButton::clicked, this, &TFrm_pz_post::btn_pvinClick);
    connect(btn_pvout, &QPushButton::clicked, this, &TFrm_pz_post::btn_pvoutClick);
}

// The account list goes through bindPassword, like the FTP and proxy passwords, because its lines
// hold passwords.
void TFrm_pz_post::buildAccountsPage()
{
    QWidget *page = PageKit::addPage(m_pageControl, QStringLiteral("帐号密码"), "tsuser");
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    userlist = listMemo(page, QStringLiteral("userlist"));
    layout->addLayout(captionRow(page, QStringLiteral("帐号密码队列:"),
                                 helpIcon(page, QStringLiteral("Image9"), PostHelpTexts::accounts())));
    layout->addWidget(userlist, 1);
    accountmod = new QCheckBox(QStringLiteral("发布和回复使用相同账号"), page);
    accountmod->setObjectName(QStringLiteral("accountmod"));
    layout->addWidget(accountmod, 0, Qt::AlignLeft);

    bindPassword(userlist, QStringLiteral("userlist"));
    bind(accountmod, QStringLiteral("accountmod"));
    // The handler tidies the lines and has no fault to report; the return type is written out
    // because nullopt alone would not give the optional that is expected.
    exitChecks()->add(userlist, [this]() -> std::optional<TagFault> {
        tidyMemoLines(*this, userlist);
        return std::nullopt;
    });
}

// Fills the grid from paralistvalue alone, although parasave writes paralist beside it. Without a
// rule the grid is emptied, so no rows of the rule shown before remain.
void TFrm_pz_post::para_init()
{
    btn_parasave->setEnabled(false);
    paralist->setRows(hasRule() ? ParaRowsFromColumn(value(QStringLiteral("paralistvalue")).toString())
                                : QList<ParaRow>());
    // Placed after setRows because filling the grid can move the current cell, and
    // currentCellChanged would then switch the button back on.
    btn_paradel->setEnabled(false);
    btn_parasave->setEnabled(hasRule());
}

// Shared last step of the grid edits: it makes saving possible and marks the rule as changed. Code
// that alters rows directly should end with it.
void TFrm_pz_post::gridChanged()
{
    btn_parasave->setEnabled(true);
    markChanged();
}

void TFrm_pz_post::paralistAfterEdit(int row)
{
    // The call arrives through the event queue, so the row may have been deleted in the meantime;
    // the bounds are tested first so that cellText is not asked for a row that is gone.
    if (row >= paralist->rowCount() || !IsRefusedParaName(paralist->cellText(row, ParaGrid::NameColumn)))
        return;
    prompts().information(RefusedParaNameMessage);
    paralist->setCellText(row, ParaGrid::NameColumn, QString());
    // By now the user may have moved to another page; focus goes back to the emptied cell only
    // while the grid can take it.
    if (paralist->isVisible() && paralist->isEnabled()) {
        paralist->setFocus(Qt::OtherFocusReason);
        paralist->selectCell(row, ParaGrid::NameColumn);
    }
}

void TFrm_pz_post::celleditButtonClick(int row)
{
    // Switched on before the editor opens, so saving stays possible even if the value is then left
    // as it was.
    btn_parasave->setEnabled(true);
    if (row < 0 || row >= paralist->rowCount())
        return;
    if (const std::optional<QString> edited =
            EditParameterValue(this, paralist->cellText(row, ParaGrid::ValueColumn)))
        paralist->setCellText(row, ParaGrid::ValueColumn, *edited);
}

void TFrm_pz_post::btn_paraaddClick()
{
    paralist->appendRow({});
    // The new row is last, at rowCount() - 1, and its name cell is selected ready for typing.
    // gridChanged is not called here; it follows when a cell is edited.
    paralist->selectCell(paralist->rowCount() - 1, ParaGrid::NameColumn);
    paralist->setFocus(Qt::OtherFocusReason);
}

void TFrm_pz_post::btn_paradelClick()
{
    const int row = paralist->currentRow();
    if (row < 0 || row >= paralist->rowCount())
        return;
    // Read before the row is deleted, since deleting moves the current cell. A column of -1 is
    // raised to the name column; the int cast is needed because std::max wants both arguments of
    // one type.
    const int column = std::max(paralist->currentColumn(), int(ParaGrid::NameColumn));
    paralist->deleteRow(row);
    gridChanged();
    // Stays at the same position, where the next row has moved up, or goes to the new last row:
    // deleting row 4 of rows 0 to 4 leaves four rows, and min(4, 3) selects row 3. Deleting the
    // only row gives -1.
    paralist->selectCell(std::min(row, paralist->rowCount() - 1), column);
    paralist->setFocus(Qt::OtherFocusReason);
}

void TFrm_pz_post::moveParameter(int step)
{
    const int row = paralist->currentRow();
    const int to = row + step;
    // The row needs its own test: with nothing selected, row is -1 and a step of 1 gives 0, which
    // would pass as a valid target. The first row cannot move up nor the last one down.
    if (row < 0 || to < 0 || to >= paralist->rowCount())
        return;
    paralist->swapRows(row, to);
    gridChanged();
}

// Checks the grid against the parameter names above it and stores it. True means the rows passed
// and, if there is a rule, were posted; false means the caller should not go on closing. The save
// button is switched off first and back on in both failing branches, so it stays off only after
// success.
bool TFrm_pz_post::parasave()
{
    btn_parasave->setEnabled(false);
    const ParaSave result =
        CheckParaRows(paralist->rows(), {ptitle->text(), pcontent->text(), psurl->text(), pfiles->text()});
    // The row numbers are used as they come while the grid shrinks, so each must still be right at
    // its turn. result.row is used after this loop and therefore has to count the rows that
    // remain.
    for (const int row : result.blankRows)
        paralist->deleteRow(row);
    if (!result.ok) {
        // The grid stays to be checked again: closing must not drop what is still wrong in it.
        btn_parasave->setEnabled(true);
        setSaveOk(false);
        prompts().information(result.message);
        showFieldPage(paralist);
        // The page is brought to the front before the faulty cell is selected. The check has its
        // own column constants, which are translated here to those of the grid.
        paralist->selectCell(result.row, result.column == ParaSave::NameColumn ? ParaGrid::NameColumn
                                                                               : ParaGrid::ValueColumn);
        return false;
    }
    // With no rule there is nowhere to store the rows, and passing the check is enough.
    if (!hasRule())
        return true;
    // Both columns come from the same check and are set together before posting, so that they
    // describe the same rows.
    setValue(QStringLiteral("paralist"), result.paralist);
    setValue(QStringLiteral("paralistvalue"), result.paralistvalue);
    if (postRow())
        return true;
    btn_parasave->setEnabled(true);
    return false;
}

void TFrm_pz_post::btn_parasaveClick()
{
    // The result is not used: parasave has already shown its message, and the apply button is
    // enabled and focused either way.
    parasave();
    applyButton()->setEnabled(true);
    applyButton()->setFocus(Qt::OtherFocusReason);
}

// Adds the rows below the existing ones without looking for duplicate names; the rows are checked
// when parasave runs. The change is reported once after the loop, and also for an empty list.
void TFrm_pz_post::appendParameters(const QList<ParaRow> &rows)
{
    for (const ParaRow &row : rows)
        paralist->appendRow(row);
    gridChanged();
}

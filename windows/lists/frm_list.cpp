/*
 * Wires the window of unpublished articles onto ArticleListWindow and adds state, error and
 * sensitivity filters and two edits for the current row. Every filter widget ends in RB1Click(),
 * which builds a whole new ArticleFilter from all of them and hands it to rows(). The edits are
 * bound to the grid's model by a QDataWidgetMapper, so typing there goes through the same model as
 * editing in a cell. followCurrentRow() rebinds them after a model reset, a change of the current
 * row and the end of work. The constructor builds the rows first, then calls init(), then connects
 * the filters.
 */
#include "windows/lists/frm_list.h"

#include "engine/data/errflags.h"
#include "gui/cjcombobox.h"
#include "windows/lists/articlerowsmodel.h"

#include <QCheckBox>
#include <QDataWidgetMapper>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace {
// These names are used for the editable fields, the shown columns and the mapping of the edits, so
// all three have to agree on them.
const QString kTitle = QStringLiteral("title");
const QString kLink = QStringLiteral("link");
} // namespace

TFrm_list::TFrm_list(QWidget *parent)
    : ArticleListWindow({.objectName = QStringLiteral("TFrm_list"),
                         .caption = QStringLiteral("未发布文章列表"),
                         .clientSize = QSize(784, 560),
                         .published = false,
                         .selectAllName = "Chk_all"},
                        parent)
{
    tb_act =
        makeButton("tb_act", QStringLiteral("标记处理"), QStringLiteral("将选中信息记录标记为已处理状态"));
    tb_noact =
        makeButton("tb_noact", QStringLiteral("重新发布"), QStringLiteral("将选中信息记录标记为待处理状态"));
    tb_post =
        makeButton("tb_post", QStringLiteral("标记发布"), QStringLiteral("将选中信息记录标记为已发布状态"));
    tb_del = makeButton("tb_del", QStringLiteral("删除选中"), QStringLiteral("将选中的信息记录删除"));
    tb_delall =
        makeButton("tb_delall", QStringLiteral("清空全部"), QStringLiteral("将所有未发布文章信息全部删除"));
    buildLayout({buildFilterRow(), buildEditRow()}, {tb_act, tb_noact, tb_post, tb_del, tb_delall});

    // Unlike the published list, the processed flag may be changed here too, through its check box
    // in the grid.
    rows().model()->setEditableFields({kTitle, kLink, QStringLiteral("actionflag")});
    showColumns({{kTitle, 319},
                 {kLink, 260},
                 {QStringLiteral("chkflag"), 40},
                 {QStringLiteral("errflag"), 40},
                 {QStringLiteral("actionflag"), 40}});

    connect(tb_act, &QPushButton::clicked, this, &TFrm_list::tb_actClick);
    connect(tb_noact, &QPushButton::clicked, this, &TFrm_list::tb_noactClick);
    connect(tb_post, &QPushButton::clicked, this, &TFrm_list::tb_postClick);
    connect(tb_del, &QPushButton::clicked, this, &TFrm_list::tb_delClick);
    connect(tb_delall, &QPushButton::clicked, this, &TFrm_list::tb_delallClick);

    init();
    // Connected once the lists are filled: filling them is no choice of the user's.
    for (QRadioButton *radio : {RB1, RB2, RB3}) {
        // A change of radio emits toggled twice, once for the button going off and once for the
        // one coming on. Reacting to the second alone reads the rows once.
        connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                RB1Click();
        });
    }
    connect(planlist, &QComboBox::currentIndexChanged, this, &TFrm_list::RB1Click);
    connect(errlist, &QComboBox::currentIndexChanged, this, &TFrm_list::RB1Click);
    connect(cb_mg, &QCheckBox::toggled, this, &TFrm_list::RB1Click);
}

// Creates errlist, which init() fills, so it has to run before init(). The plan list is only
// placed here and has to exist already.
QLayout *TFrm_list::buildFilterRow()
{
    RB1 = new QRadioButton(QStringLiteral("全部"), this);
    RB2 = new QRadioButton(QStringLiteral("待处理"), this);
    RB3 = new QRadioButton(QStringLiteral("已处理"), this);
    RB1->setObjectName(QStringLiteral("RB1"));
    RB2->setObjectName(QStringLiteral("RB2"));
    RB3->setObjectName(QStringLiteral("RB3"));
    // Set before the signals are connected, so it starts no query. RB1 means no filter by state.
    RB1->setChecked(true);
    errlist = new TCjComboBox(this);
    errlist->setObjectName(QStringLiteral("errlist"));
    cb_mg = new QCheckBox(QStringLiteral("敏感文章"), this);
    cb_mg->setObjectName(QStringLiteral("cb_mg"));

    auto *row = new QHBoxLayout;
    for (QRadioButton *radio : {RB1, RB2, RB3})
        row->addWidget(radio);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("所属方案"), this));
    row->addWidget(planlist, 1);
    row->addWidget(new QLabel(QStringLiteral("错误类型"), this));
    row->addWidget(errlist, 1);
    row->addWidget(cb_mg);
    return row;
}

QLayout *TFrm_list::buildEditRow()
{
    Etitle = new QLineEdit(this);
    Etitle->setObjectName(QStringLiteral("Etitle"));
    Elink = new QLineEdit(this);
    Elink->setObjectName(QStringLiteral("Elink"));
    // The edits show the current row and write what the user typed when they are left or Enter is pressed.
    m_edits = new QDataWidgetMapper(this);
    // The mapper works on the model of the grid itself, so a value submitted from an edit arrives
    // in ArticleRowsModel::setData().
    m_edits->setModel(rows().model());
    m_edits->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);
    connect(rows().model(), &QAbstractItemModel::modelReset, this, &TFrm_list::followCurrentRow);
    // This binds to the selection model the grid has now. Giving D_list another model later would
    // replace that selection model, and the edits would stop following the current row.
    connect(D_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFrm_list::followCurrentRow);

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("标题"), this));
    row->addWidget(Etitle, 3);
    row->addWidget(new QLabel(QStringLiteral("网址"), this));
    row->addWidget(Elink, 2);
    return row;
}

// Binds the two edits to the row they should show: the current one, else the first, else none.
// With 5 rows and no current index the row is 0; with no rows it is -1 and the edits are emptied
// and disabled.
void TFrm_list::followCurrentRow()
{
    const ArticleRowsModel *model = rows().model();
    // Columns are looked up anew each time, because another query may place the fields elsewhere
    // or lack them. columnOf() then gives -1 and that edit stays unmapped.
    m_edits->clearMapping();
    const int titleColumn = model->columnOf(kTitle);
    const int linkColumn = model->columnOf(kLink);
    if (titleColumn >= 0)
        m_edits->addMapping(Etitle, titleColumn);
    if (linkColumn >= 0)
        m_edits->addMapping(Elink, linkColumn);
    const QModelIndex current = D_list->currentIndex();
    const int row = current.isValid() ? current.row() : (model->rowCount() > 0 ? 0 : -1);
    m_edits->setCurrentIndex(row);
    const bool hasRow = row >= 0;
    // The mapper ignores an index of -1 and would leave the text of the former row standing, so
    // the edits are cleared by hand.
    if (!hasRow) {
        Etitle->clear();
        Elink->clear();
    }
    // While the grid is disabled the edits keep the state they have; setWorking(false) calls this
    // method again to settle it.
    if (D_list->isEnabled()) {
        Etitle->setEnabled(hasRow);
        Elink->setEnabled(hasRow);
    }
}

// Fills the error list afresh, so a repeated call adds no duplicates. The constructor connects
// errlist only afterwards.
void TFrm_list::init()
{
    ArticleListWindow::init();
    errlist->clearEntries();
    errlist->addEntry(QStringLiteral("全部"), QString());
    const QStringList &texts = ErrFlagTexts();
    // The index in ErrFlagTexts() is the error code itself. Code 0 is stored as "0" and the entry
    // for all as an empty string, so a filter on code 0 stays distinct from no filter.
    for (qsizetype code = 0; code < texts.size(); ++code)
        errlist->addEntry(QString::number(code) + u' ' + texts.at(code), QString::number(code));
    errlist->setCurrentIndex(0);
}

// Builds the filter from nothing on each call, so no earlier choice lingers. A field left unset
// does not restrict the rows: with RB1 checked actionFlag has no value, with RB2 it is false, with
// RB3 true.
void TFrm_list::RB1Click()
{
    ArticleFilter filter;
    if (const QString plan = planlist->currentValue(); !plan.isEmpty())
        filter.planId = plan.toLongLong();
    if (RB2->isChecked())
        filter.actionFlag = false;
    else if (RB3->isChecked())
        filter.actionFlag = true;
    // Among processed rows there is nothing to mark processed, and among waiting rows nothing to
    // set back, so the matching button is switched off. RB1 leaves both on.
    tb_act->setEnabled(!RB3->isChecked());
    tb_noact->setEnabled(!RB2->isChecked());
    if (const QString code = errlist->currentValue(); !code.isEmpty())
        filter.errFlag = code.toInt();
    filter.sensitiveOnly = cb_mg->isChecked();
    rows().setFilter(filter);
}

void TFrm_list::tb_actClick()
{
    // postflag gets no value, so this marking concerns the processed flag alone; the same holds
    // for tb_noactClick().
    markSelected(ArticleMarks{.actionflag = true, .postflag = std::nullopt}, false);
}

void TFrm_list::tb_noactClick()
{
    markSelected(ArticleMarks{.actionflag = false, .postflag = std::nullopt}, false);
}

void TFrm_list::tb_postClick()
{
    // A published row counts as processed too, so both flags are set in one marking.
    markSelected({.actionflag = true, .postflag = true}, true);
}

void TFrm_list::tb_delClick()
{
    deleteSelected();
}

void TFrm_list::tb_delallClick()
{
    clearAll(QStringLiteral("您确定要删除所有未发布的文章记录？"));
}

// followCurrentRow() comes after the base call, because it decides by whether D_list is enabled
// again. It puts the edits back to enabled only if there is a row to edit.
void TFrm_list::setWorking(bool working)
{
    ArticleListWindow::setWorking(working);
    if (!working)
        followCurrentRow();
}

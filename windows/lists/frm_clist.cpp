/*
 * Wires the published-article window onto ArticleListWindow, which supplies the grid, the plan
 * list, rows() and the marking, deleting and clearing. The class adds its date and keyword fields
 * and its own buttons. A choice of plan or dates becomes an ArticleFilter that is handed to
 * rows(); planFilter() is the base of both, so neither can leave the published rows. The date
 * pickers have to exist before init() sets them, so the constructor builds the layout first.
 */
#include "windows/lists/frm_clist.h"

#include "gui/cjcombobox.h"
#include "windows/lists/articlerowsmodel.h"

#include <QDateEdit>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {
// The wait cursor while a choice of dates is read.
class WaitCursor
{
public:
    // Qt keeps override cursors on a stack, so each one set here needs exactly one restore. The
    // destructor gives it on every way out of the scope, and the deleted copies prevent a second
    // restore.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};
} // namespace

TFrm_clist::TFrm_clist(QWidget *parent)
    : ArticleListWindow({.objectName = QStringLiteral("TFrm_clist"),
                         .caption = QStringLiteral("已发布文章列表"),
                         .clientSize = QSize(775, 542),
                         .published = true,
                         .selectAllName = "chk_all"},
                        parent)
{
    btn_post =
        makeButton("btn_post", QStringLiteral("标记重发"), QStringLiteral("将选中信息记录标记为未发布状态"));
    btn_del = makeButton("btn_del", QStringLiteral("删除选中"), QStringLiteral("将选中的信息记录删除"));
    btn_delall = makeButton("btn_delall", QStringLiteral("清空列表"));
    btn_vacuum = makeButton("btn_vacuum", QStringLiteral("清理空间"), QStringLiteral("清理数据库空间"));
    buildLayout({buildFilterRow()}, {btn_post, btn_del, btn_delall, btn_vacuum});

    // The time of publication is left out, so it stays read-only in the grid.
    rows().model()->setEditableFields({QStringLiteral("title"), QStringLiteral("link")});
    // The time of publication is shown whole, also in a data font wider than the usual one.
    const int timeWidth =
        qMax(130, D_list->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 12);
    showColumns({{QStringLiteral("title"), 309},
                 {QStringLiteral("link"), 258},
                 {QStringLiteral("posttime"), timeWidth}});

    connect(btn_look, &QPushButton::clicked, this, &TFrm_clist::btn_lookClick);
    connect(btn_search, &QPushButton::clicked, this, &TFrm_clist::btn_searchClick);
    connect(Ekey, &QLineEdit::returnPressed, this, &TFrm_clist::btn_searchClick);
    connect(btn_post, &QPushButton::clicked, this, &TFrm_clist::btn_postClick);
    connect(btn_del, &QPushButton::clicked, this, &TFrm_clist::btn_delClick);
    connect(btn_delall, &QPushButton::clicked, this, &TFrm_clist::btn_delallClick);
    connect(btn_vacuum, &QPushButton::clicked, this, &TFrm_clist::btn_vacuumClick);

    init();
    // Connected after init(), so that filling the plan list does not run planlistSelect().
    connect(planlist, &QComboBox::currentIndexChanged, this, &TFrm_clist::planlistSelect);
}

QLayout *TFrm_clist::buildFilterRow()
{
    const auto datePicker = [this](const char *name) {
        auto *picker = new QDateEdit(this);
        picker->setObjectName(QString::fromLatin1(name));
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        picker->setCalendarPopup(true);
        return picker;
    };
    Timestart = datePicker("Timestart");
    Timeend = datePicker("Timeend");
    btn_look = makeButton("btn_look", QStringLiteral("浏览"));
    Ekey = new QLineEdit(this);
    Ekey->setObjectName(QStringLiteral("Ekey"));
    btn_search = makeButton("btn_search", QStringLiteral("查找"));

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("所属方案"), this));
    row->addWidget(planlist, 1);
    row->addWidget(new QLabel(QStringLiteral("从"), this));
    row->addWidget(Timestart);
    row->addWidget(new QLabel(QStringLiteral("到"), this));
    row->addWidget(Timeend);
    row->addWidget(btn_look);
    row->addStretch(1);
    row->addWidget(new QLabel(QStringLiteral("标题关键词"), this));
    row->addWidget(Ekey, 1);
    row->addWidget(btn_search);
    return row;
}

// Sets both pickers to today, so 浏览 starts with a range of one day. The constructor calls this
// after the layout is built, because both pickers are dereferenced here.
void TFrm_clist::init()
{
    ArticleListWindow::init();
    const QDateTime now = QDateTime::currentDateTime();
    Timestart->setDateTime(QDateTime(now.date(), QTime(0, 0, 1)));
    Timeend->setDateTime(now);
}

// The filter shared by the plan list and 浏览. A plan value of "12" gives planId 12; a blank value
// leaves planId unset, which stands for no choice of plan.
ArticleFilter TFrm_clist::planFilter() const
{
    ArticleFilter filter;
    filter.published = true;
    if (const QString plan = planlist->currentValue().trimmed(); !plan.isEmpty())
        filter.planId = plan.toLongLong();
    return filter;
}

// Starts from a fresh filter without dates, so changing the plan drops a date range set by 浏览.
void TFrm_clist::planlistSelect()
{
    rows().setFilter(planFilter());
}

void TFrm_clist::btn_lookClick()
{
    const WaitCursor wait;
    ArticleFilter filter = planFilter();
    // Only the dates go into the filter; the times of day that init() gave the pickers play no
    // part.
    filter.postedFrom = Timestart->date();
    filter.postedTo = Timeend->date();
    rows().setFilter(filter);
}

// Runs for the button and for Enter in the keyword field alike. The text is passed on as typed,
// without the plan or the dates.
void TFrm_clist::btn_searchClick()
{
    rows().search(Ekey->text());
}

void TFrm_clist::btn_postClick()
{
    // Both flags are cleared together: the row counts as unpublished and also as waiting to be
    // processed.
    markSelected(ArticleMarks{.actionflag = false, .postflag = false}, true);
}

void TFrm_clist::btn_delClick()
{
    deleteSelected();
}

void TFrm_clist::btn_delallClick()
{
    clearAll(QStringLiteral("您确定要删除所有已发布的文章记录？"));
}

void TFrm_clist::btn_vacuumClick()
{
    rows().vacuum();
}

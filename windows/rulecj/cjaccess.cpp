/*
 * Builds the access page of the rule window and keeps it in step with the rule: login address,
 * cookies and a list of user agents. The constructor creates the controls, and load fills the
 * check box and the list from the window's members. User edits go back to those members and mark
 * the rule changed, while the two text fields are bound to columns by name. While code refills the
 * list, m_loadingAgents is above zero and userAgentsChanged ignores the model's signals. Captured
 * cookies take a path of their own and are written at once.
 */
#include "windows/rulecj/cjaccess.h"

#include "engine/net/browsersettings.h"
#include "engine/platform/prompts.h"
#include "gui/loginbrowser.h"
#include "gui/rowfields.h"
#include "windows/rulecj/cjfieldchecks.h"
#include "windows/rulecj/cjoptionhelp.h"
#include "windows/rulecj/cjpagekit.h"
#include "windows/rulecj/cjsaving.h"
#include "windows/rulecj/frm_pz_cj.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace CjPageKit;

namespace {
// Auto-default is off because Enter in a dialog could otherwise press one of these buttons.
QPushButton *rowButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}
} // namespace

// Both builders append to the same page layout, so their order is the order on the page. The
// window is the QObject parent and deletes this object with itself.
CjAccess::CjAccess(TFrm_pz_cj &window) : QObject(&window), m_window(window)
{
    buildLogin();
    buildUserAgents();
}

void CjAccess::buildLogin()
{
    QWidget *page = m_window.page(CjPage::Access);
    // The cast is unchecked: the window must have given this page a QVBoxLayout before the
    // constructor runs.
    auto *layout = static_cast<QVBoxLayout *>(page->layout());

    URLlogin = lineMemo(page, QStringLiteral("URLlogin"));
    btn_getcookies = rowButton(page, QStringLiteral("btn_getcookies"), QStringLiteral("获取Cookies"));
    layout->addLayout(fieldHeader(fieldCaption(page, QStringLiteral("登录网址(获取Cookies):")),
                                  helpIcon(page, QStringLiteral("help_URLlogin"), CjOptionHelp::cookies()),
                                  {btn_getcookies}, URLlogin));

    lgcookies = new QPlainTextEdit(page);
    lgcookies->setObjectName(QStringLiteral("lgcookies"));
    // Tab moves on to the next control instead of putting a tab character into the cookies.
    lgcookies->setTabChangesFocus(true);
    syncookies = new QCheckBox(QStringLiteral("自动更新Cookies"), page);
    syncookies->setObjectName(QStringLiteral("syncookies"));
    layout->addLayout(fieldHeader(fieldCaption(page, QStringLiteral("访问Cookies:")), nullptr, {syncookies}));
    layout->addWidget(lgcookies, 2);

    m_window.bind(URLlogin, QStringLiteral("URLlogin"));
    m_window.bind(lgcookies, QStringLiteral("lgcookies"));
    m_window.onUserEdit(lgcookies, [this] { m_window.markListChanged(); });
    // The check box is not bound like the two fields above; its state is copied into the window's
    // member by hand, and load reads it from there.
    m_window.onUserEdit(syncookies, [this] {
        m_window.syncookies = syncookies->isChecked();
        m_window.markChanged();
    });
    keepFirstLineOnExit(m_window, URLlogin);
    connect(btn_getcookies, &QPushButton::clicked, this, &CjAccess::getCookies);
}

void CjAccess::buildUserAgents()
{
    QWidget *page = m_window.page(CjPage::Access);
    auto *layout = static_cast<QVBoxLayout *>(page->layout());

    layout->addLayout(
        fieldHeader(fieldCaption(page, QStringLiteral("访问标识(UserAgent):")),
                    helpIcon(page, QStringLiteral("help_useragents"), CjOptionHelp::userAgents())));
    Luseragents = new QListWidget(page);
    Luseragents->setObjectName(QStringLiteral("Luseragents"));
    Luseragents->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // These triggers work only on items that carry ItemIsEditable, which load and appendUserAgent
    // set.
    Luseragents->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    Luseragents->installEventFilter(this);

    auto *buttons = new QGridLayout;
    // The order of this list is the order in the grid; a new button needs only an entry here, as
    // the loop below connects and places it.
    QList<std::pair<QPushButton *, std::function<void()>>> actions = {
        {rowButton(page, QStringLiteral("btn_addua"), QStringLiteral("增加行")),
         [this] { addUserAgentLine(); }},
        {rowButton(page, QStringLiteral("btn_delua"), QStringLiteral("删除行")),
         [this] { deleteUserAgentLines(); }},
        {rowButton(page, QStringLiteral("btn_editua"), QStringLiteral("编辑行")),
         [this] { editUserAgentLine(); }},
        {rowButton(page, QStringLiteral("btn_ieua"), QStringLiteral("本机IE")),
         [this] { appendUserAgent(GetBrowserUserAgent()); }},
    };
    // The agent text is copied into the lambda, because the click comes long after preset has gone
    // out of scope.
    for (const UserAgentPreset &preset : UserAgentPresets())
        actions.append({rowButton(page, preset.button, preset.caption),
                        [this, agent = preset.agent] { appendUserAgent(agent); }});
    int position = 0;
    for (const auto &[button, action] : actions) {
        connect(button, &QPushButton::clicked, this, action);
        // Four buttons to a row: position 5, the sixth button, lands in row 1, column 1.
        buttons->addWidget(button, position / 4, position % 4);
        ++position;
    }
    auto *row = new QHBoxLayout;
    row->addWidget(Luseragents, 1);
    auto *buttonColumn = new QVBoxLayout;
    buttonColumn->addLayout(buttons);
    buttonColumn->addStretch(1);
    row->addLayout(buttonColumn);
    layout->addLayout(row, 3);

    QAbstractItemModel *model = Luseragents->model();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, &CjAccess::userAgentsChanged);
    // In-place edits arrive as dataChanged. Its signature differs from that of the two row
    // signals, so it cannot join their loop.
    connect(model, &QAbstractItemModel::dataChanged, this, &CjAccess::userAgentsChanged);
    // A line editor that closes because the user went elsewhere leaves the list as well.
    connect(Luseragents->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        // The zero timer lets the editor finish closing and the focus settle before it is read. No
        // focus at all, or focus in another window, leaves the list as it is.
        QTimer::singleShot(0, this, [this] {
            QWidget *focused = QApplication::focusWidget();
            if (focused && focused != Luseragents && !Luseragents->isAncestorOf(focused) &&
                focused->window() == Luseragents->window())
                tidyUserAgents();
        });
    });
}

void CjAccess::load()
{
    RuleEditorFrame::ProgrammaticChange loading(m_window);
    // Adding lines and setting their flags both emit model signals; without the count, loading
    // would be taken for an edit and write the list back.
    ++m_loadingAgents;
    syncookies->setChecked(m_window.syncookies);
    Luseragents->clear();
    const QString agents = m_window.useragents;
    // Splitting an empty text gives one empty string, which would show as a blank line.
    if (!agents.isEmpty())
        Luseragents->addItems(RowFieldDelegate::shownText(agents).split(u'\n'));
    // addItems creates items that cannot be edited, so the flag is added afterwards.
    for (int i = 0; i < Luseragents->count(); ++i)
        Luseragents->item(i)->setFlags(Luseragents->item(i)->flags() | Qt::ItemIsEditable);
    --m_loadingAgents;
}

void CjAccess::login_init()
{
    if (!m_window.hasRule() || !m_window.CjRule.have)
        return;
    const QString suggested =
        SuggestedLoginUrl(m_window.value(QStringLiteral("URLlogin")).toString(), m_window.CjRule.Urllist);
    // Without a suggestion the present address stays.
    if (!suggested.isEmpty())
        m_window.setValue(QStringLiteral("URLlogin"), suggested);
}

void CjAccess::getCookies()
{
    const QString address = FirstLineTrimmed(URLlogin->toPlainText());
    if (!IsUsableLoginUrl(address)) {
        prompts().information(QStringLiteral("请填写正确登录网址"));
        return;
    }
    // Marked before the capture starts, so the rule counts as changed even when no cookies come
    // back.
    m_window.markChanged();
    const std::optional<QString> cookies =
        CaptureLoginCookies(&m_window, {.url = address, .kind = QStringLiteral("cj")});
    // Only a missing result leaves the column alone; an empty text is still a result and is
    // written.
    if (cookies) {
        // Written alone: the cookies are a live login, while the rule's other edits may still be cancelled.
        if (m_window.writeColumnNow(QStringLiteral("lgcookies"), RowFieldDelegate::storedText(*cookies)))
            m_window.markListChangedSaved();
        else
            prompts().error(QStringLiteral("采集规则保存失败：") + m_window.lastError());
    }
    // The hint depends on the field, not on this capture: cookies that were already there bring it
    // up too.
    if (!lgcookies->toPlainText().isEmpty())
        prompts().information(QStringLiteral("在此获取Cookies后请选择UserAgent为“本机IE”"));
}

void CjAccess::appendUserAgent(const QString &agent)
{
    auto *item = new QListWidgetItem(agent);
    // Set before the item joins the list, so the model reports one insertion and no separate data
    // change. That insertion makes userAgentsChanged store the new line.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    Luseragents->addItem(item);
    Luseragents->scrollToItem(item);
}

void CjAccess::addUserAgentLine()
{
    appendUserAgent(QString());
    QListWidgetItem *added = Luseragents->item(Luseragents->count() - 1);
    Luseragents->setCurrentItem(added);
    // Focus goes to the list first; taking it after editItem would pull it away from the open line
    // editor.
    Luseragents->setFocus();
    Luseragents->editItem(added);
}

void CjAccess::deleteUserAgentLines()
{
    // The selection is a copied list of pointers, so it stays intact while items go. Deleting an
    // item also removes it from the widget, and userAgentsChanged then stores what remains.
    const QList<QListWidgetItem *> selected = Luseragents->selectedItems();
    for (QListWidgetItem *item : selected)
        delete item;
    m_window.markChanged();
}

void CjAccess::editUserAgentLine()
{
    if (QListWidgetItem *item = Luseragents->currentItem()) {
        Luseragents->setFocus();
        Luseragents->editItem(item);
    }
}

void CjAccess::tidyUserAgents()
{
    QStringList lines;
    for (int i = 0; i < Luseragents->count(); ++i)
        lines.append(Luseragents->item(i)->text());
    const QStringList tidy = TidyUserAgents(lines);
    // An already tidy list is not refilled, which keeps the selection and the current line.
    if (tidy == lines)
        return;
    ++m_loadingAgents;
    Luseragents->clear();
    for (const QString &line : tidy)
        appendUserAgent(line);
    --m_loadingAgents;
    // The signals were ignored during the refill, so the member is set here by hand. markChanged
    // is not called; tidying alone does not mark the rule.
    m_window.useragents = tidy.join(QStringLiteral("\r\n"));
}

void CjAccess::userAgentsChanged()
{
    if (m_loadingAgents > 0 || m_window.isLoading())
        return;
    QStringList lines;
    for (int i = 0; i < Luseragents->count(); ++i)
        lines.append(Luseragents->item(i)->text());
    // The whole list is stored again at each change, with CR LF between lines: A and B become
    // "A\r\nB".
    m_window.useragents = lines.join(QStringLiteral("\r\n"));
    m_window.markChanged();
}

bool CjAccess::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != Luseragents)
        return false;
    if (event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Insert:
            addUserAgentLine();
            // True ends the event here, so the list's own key handling does not see Insert or
            // Delete.
            return true;
        case Qt::Key_Delete:
            deleteUserAgentLines();
            return true;
        default:
            break;
        }
    }
    if (event->type() == QEvent::FocusOut) {
        // Its own line editor taking the focus is no leaving; a box or another window neither.
        QWidget *next = QApplication::focusWidget();
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        const bool toOwnEditor = next && Luseragents->isAncestorOf(next);
        if (!toOwnEditor && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            tidyUserAgents();
    }
    // The list still gets the event, which it needs for its own handling of lost focus.
    return false;
}

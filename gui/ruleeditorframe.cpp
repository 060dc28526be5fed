/*
 * Runs a dialog that edits stored rules one at a time: a tree of groups and items picks the row, a
 * filtered table model holds it, and a mapper carries its columns to and from the bound fields.
 * Moving to another rule first passes allowTreeMove(), which ends the shown rule and can refuse;
 * then showRule() loads the new row. m_shownId links these steps and is empty while no rule counts
 * as shown. Tree handling stays off until openRules() has filled the tree, and closing settles the
 * row in done().
 */
#include "gui/ruleeditorframe.h"

#include "engine/data/tdm.h"
#include "engine/platform/prompts.h"
#include "engine/platform/runstate.h"
#include "gui/columnwrite.h"
#include "gui/exitchecks.h"
#include "gui/frm_help.h"
#include "gui/grouptreeview.h"
#include "gui/passwordbinding.h"
#include "gui/ruletree.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int ClientWidth = 834;
constexpr int ClientHeight = 563;
constexpr int TreeWidth = 196;
const QString InitFailed = QStringLiteral("数据初始失败，请确认没有其他应用程序打开数据库！");

// With no data module an invalid connection is returned, which lets the constructor go on;
// openRules() checks the model's connection before it fills the tree.
QSqlDatabase settingsDatabase()
{
    return DM ? DM->FConnbase() : QSqlDatabase();
}
} // namespace

// Fills and re-sorts of the tree are the frame's own: the move guard lets them pass and the shown item stays.
class RuleEditorFrame::QuietTree
{
public:
    // The earlier state is kept and put back instead of plain true, so guards can nest and a fill
    // before the tree is ready leaves it not ready.
    explicit QuietTree(RuleEditorFrame &frame) : m_frame(frame), m_ready(frame.m_treeReady)
    {
        m_frame.m_treeReady = false;
    }
    ~QuietTree() { m_frame.m_treeReady = m_ready; }
    QuietTree(const QuietTree &) = delete;
    QuietTree &operator=(const QuietTree &) = delete;

private:
    RuleEditorFrame &m_frame;
    bool m_ready;
};

RuleEditorFrame::RuleEditorFrame(const RuleEditorSpec &spec, bool &saveOk, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_spec(spec), m_ops(settingsDatabase(), spec.kind), m_saveOk(saveOk)
{
    setWindowTitle(spec.caption);
    setFixedSize(ClientWidth, ClientHeight);
    applyDataFont(this);

    m_model = new QSqlTableModel(this, settingsDatabase());
    // Submitted fields stay in the model until submitAll(), so value() can read unsaved edits and
    // revertEdits() can still drop them.
    m_model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    if (!m_ops.table().isEmpty())
        m_model->setTable(m_ops.table());
    m_mapper = new QDataWidgetMapper(this);
    m_mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    m_mapper->setModel(m_model);
    m_fields = new PasswordBinding(m_mapper);
    m_exitChecks = new ExitChecks(this);

    // The tree has to exist before the menu: the menu's actions are children of the tree and carry
    // its shortcuts.
    buildFrame();
    buildTreeMenu();
    m_exitChecks->setFreeTarget(m_tree);
}

RuleEditorFrame::~RuleEditorFrame()
{
    // The tree goes with the window's children, after this frame's members: it must not call back.
    m_closing = true;
    m_treeReady = false;
    m_tree->setMoveGuard({});
    disconnect(m_tree, nullptr, this, nullptr);
}

void RuleEditorFrame::buildFrame()
{
    auto *root = new QHBoxLayout(this);

    auto *left = new QVBoxLayout;
    m_tree = new RuleTree(this);
    m_tree->setObjectName(m_spec.treeName);
    m_tree->setFixedWidth(TreeWidth);
    // A double click starts a rename, so it must not open or close a group as well.
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The guard is asked before the current item changes, while the old rule can still be checked;
    // currentItemChanged comes only after the move.
    m_tree->setMoveGuard([this](QTreeWidgetItem *target) { return allowTreeMove(target); });
    left->addWidget(m_tree, 1);
    m_newButton = new QToolButton(this);
    m_newButton->setObjectName(m_spec.newButtonName);
    m_newButton->setText(QStringLiteral("新建") + m_spec.itemWord);
    m_newButton->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    m_newButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_newButton->setAutoRaise(true);
    left->addWidget(m_newButton, 0, Qt::AlignLeft);
    root->addLayout(left);

    auto *right = new QVBoxLayout;
    auto *nameRow = new QHBoxLayout;
    m_nameCaption = new QLabel(m_spec.itemWord + QStringLiteral("名称："), this);
    DBname = new QLabel(this);
    DBname->setObjectName(QStringLiteral("DBname"));
    DBname->setTextFormat(Qt::PlainText);
    QPalette blue = DBname->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    DBname->setPalette(blue);
    nameRow->addWidget(m_nameCaption);
    nameRow->addWidget(DBname, 1);
    right->addLayout(nameRow);
    m_pagesLayout = new QVBoxLayout;
    m_pagesLayout->setContentsMargins(0, 0, 0, 0);
    right->addLayout(m_pagesLayout, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Btn_ok = new QPushButton(QStringLiteral("确定"), this);
    Btn_ok->setObjectName(QStringLiteral("Btn_ok"));
    Btn_cancel = new QPushButton(QStringLiteral("取消"), this);
    Btn_cancel->setObjectName(QStringLiteral("Btn_cancel"));
    Btn_do = new QPushButton(QStringLiteral("应用"), this);
    Btn_do->setObjectName(QStringLiteral("Btn_do"));
    Btn_do->setEnabled(false); // enabled by the first edit: only then is there something to apply
    for (QPushButton *button : {Btn_ok, Btn_cancel, Btn_do}) {
        // Enter in a memo is a line break, never a press of a button.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    right->addLayout(buttons);
    root->addLayout(right, 1);

    connect(Btn_ok, &QPushButton::clicked, this, &RuleEditorFrame::Btn_okClick);
    connect(Btn_cancel, &QPushButton::clicked, this, &RuleEditorFrame::Btn_cancelClick);
    connect(Btn_do, &QPushButton::clicked, this, &RuleEditorFrame::Btn_doClick);
    connect(m_newButton, &QToolButton::clicked, this, &RuleEditorFrame::addItem);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { treeCurrentChanged(current); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &RuleEditorFrame::startRename);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &RuleEditorFrame::showTreeMenu);
    connect(m_tree, &RuleTree::renameTyped, this, &RuleEditorFrame::renameTyped);
    connect(m_tree, &RuleTree::itemDropped, this, &RuleEditorFrame::itemDropped);
}

// Puts the action both on the tree, where its shortcut works, and in the menu, so m_treeMenu must
// already exist. The name is the key by which treeAction() finds it among the tree's direct
// children.
QAction *RuleEditorFrame::addTreeAction(const char *name, const QString &caption,
                                        const QKeySequence &shortcut)
{
    auto *action = new QAction(caption, m_tree);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    // The shortcuts act in the tree only: Alt+Del in a memo must never delete a rule.
    action->setShortcutContext(Qt::WidgetShortcut);
    m_tree->addAction(action);
    m_treeMenu->addAction(action);
    return action;
}

void RuleEditorFrame::buildTreeMenu()
{
    m_treeMenu = new QMenu(this);
    m_treeMenu->setObjectName(m_spec.menuName);
    const QString &word = m_spec.itemWord;
    connect(addTreeAction("AddI", QStringLiteral("添加") + word, QKeySequence(Qt::ALT | Qt::Key_I)),
            &QAction::triggered, this, &RuleEditorFrame::addItem);
    connect(addTreeAction("CopyI", QStringLiteral("复制") + word, QKeySequence(Qt::ALT | Qt::Key_C)),
            &QAction::triggered, this, &RuleEditorFrame::copyItem);
    connect(addTreeAction("AddG", QStringLiteral("添加组"), QKeySequence(Qt::ALT | Qt::Key_G)),
            &QAction::triggered, this, &RuleEditorFrame::addGroup);
    m_treeMenu->addSeparator();
    connect(addTreeAction("Expand", QStringLiteral("展开全部"), QKeySequence(Qt::ALT | Qt::Key_E)),
            &QAction::triggered, this, [this] { expandAll(true); });
    connect(addTreeAction("Collapse", QStringLiteral("折叠全部"), QKeySequence(Qt::ALT | Qt::Key_L)),
            &QAction::triggered, this, [this] { expandAll(false); });
    m_treeMenu->addSeparator();
    connect(addTreeAction("Rename", QStringLiteral("重命名"), QKeySequence(Qt::ALT | Qt::Key_R)),
            &QAction::triggered, this, &RuleEditorFrame::startRename);
    connect(addTreeAction("Del", QStringLiteral("删除"), QKeySequence(Qt::ALT | Qt::Key_Delete)),
            &QAction::triggered, this, &RuleEditorFrame::deleteNode);
    // Only these two actions are optional. Without them treeAction() returns null, which is why
    // their lookups are checked and those of the other actions are not.
    if (m_spec.ruleTextActions) {
        m_treeMenu->addSeparator();
        QAction *import =
            addTreeAction("rulei", QStringLiteral("导入..."), QKeySequence(Qt::ALT | Qt::Key_N));
        QAction *exportRule =
            addTreeAction("ruleo", QStringLiteral("导出..."), QKeySequence(Qt::ALT | Qt::Key_O));
        import->setEnabled(false);
        exportRule->setEnabled(false);
        connect(import, &QAction::triggered, this, [this] {
            if (m_importRule)
                m_importRule();
        });
        connect(exportRule, &QAction::triggered, this, [this] {
            QTreeWidgetItem *current = m_tree->currentItem();
            if (m_exportRule && current && !isGroupItem(current))
                m_exportRule();
        });
    }
    // The menu's enabling belongs to the place it was opened on; the shortcuts act on the selected node and
    // each action checks it.
    connect(m_treeMenu, &QMenu::aboutToHide, this, [this] {
        // Waits one turn of the event loop so the menu does not change while it is still closing.
        // The reset is needed because a disabled action ignores its shortcut: after a menu opened
        // on a group with children, Alt+Del would otherwise stay dead for every node. The import
        // and export actions are then set again by whether they have a handler.
        QTimer::singleShot(0, this, [this] {
            for (QAction *action : m_tree->actions()) {
                action->setVisible(true);
                action->setEnabled(true);
            }
            if (QAction *import = treeAction("rulei"))
                import->setEnabled(bool(m_importRule));
            if (QAction *exportRule = treeAction("ruleo"))
                exportRule->setEnabled(bool(m_exportRule));
        });
    });
}

QAction *RuleEditorFrame::treeAction(const char *name) const
{
    return m_tree->findChild<QAction *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

// An empty function is allowed and leaves its action disabled.
void RuleEditorFrame::setRuleTextHandlers(std::function<void()> importRule, std::function<void()> exportRule)
{
    m_importRule = std::move(importRule);
    m_exportRule = std::move(exportRule);
    if (QAction *import = treeAction("rulei"))
        import->setEnabled(bool(m_importRule));
    if (QAction *exportAction = treeAction("ruleo"))
        exportAction->setEnabled(bool(m_exportRule));
}

void RuleEditorFrame::setPages(QWidget *pages)
{
    m_pages = pages;
    m_pagesLayout->addWidget(pages);
    // Pages set before openRules() start disabled, since no rule is shown yet; showRule() and
    // showNoRule() switch them afterwards.
    pages->setEnabled(hasRule());
}

bool RuleEditorFrame::openRules()
{
    if (m_spec.closePendingRows)
        m_spec.closePendingRows();
    QSqlDatabase db = m_model->database();
    // A record without columns means the table's layout could not be read, for example because the
    // table does not exist; an empty table still has columns and passes.
    bool opened = db.isOpen() && !m_model->tableName().isEmpty() && m_model->record().count() > 0;
    if (opened) {
        // The fill may select nodes as it goes. Those moves are ignored, and the item it leaves
        // current is shown once below.
        QuietTree quiet(*this);
        opened = FillRuleTree(m_tree, db, m_spec.kind);
    }
    if (!opened) {
        prompts().error(InitFailed);
        return false;
    }
    m_treeReady = true;
    QTreeWidgetItem *current = m_tree->currentItem();
    if (current && !isGroupItem(current))
        showRule(nodeData(current).id);
    else
        showNoRule();
    return true;
}

bool RuleEditorFrame::hasRule() const
{
    // Both tests are needed: copyItem() and deleteNode() clear m_shownId while the row is still in
    // the model, and a reload can leave an id without its row.
    return !m_shownId.isEmpty() && m_model->rowCount() > 0;
}

int RuleEditorFrame::column(const QString &name) const
{
    return m_model->fieldIndex(name);
}

// Moves the fields into the model first, so the answer includes what the user has typed but not
// saved. The manual edit strategy keeps this from reaching the database. An unknown column name
// gives an invalid index and so an invalid value.
QVariant RuleEditorFrame::value(const QString &name)
{
    if (!hasRule())
        return QVariant();
    ProgrammaticChange quiet(*this);
    m_mapper->submit();
    return m_model->data(m_model->index(0, column(name)), Qt::EditRole);
}

// The whole row with unsaved edits included, as value() gives for one column; without a rule the
// record has no fields.
QSqlRecord RuleEditorFrame::currentRecord()
{
    if (!hasRule())
        return QSqlRecord();
    ProgrammaticChange quiet(*this);
    m_mapper->submit();
    return m_model->record(0);
}

// Changes the model's row only; a later post() stores it and revertEdits() drops it. Without a
// rule the call does nothing.
void RuleEditorFrame::setValue(const QString &name, const QVariant &value)
{
    if (!hasRule())
        return;
    ProgrammaticChange quiet(*this);
    m_mapper->submit();
    m_model->setData(m_model->index(0, column(name)), value, Qt::EditRole);
}

// Stores the shown row. False with an empty m_lastError means the user has already been told why,
// false with a text means the database refused. True can also mean that the row no longer exists,
// in which case no rule is shown afterwards, so callers must not count on hasRule().
bool RuleEditorFrame::post()
{
    if (!hasRule())
        return false;
    ProgrammaticChange quiet(*this);
    if (!m_fields->prepareSubmit()) {
        m_lastError.clear(); // the user was told
        return false;
    }
    m_mapper->submit();
    if (!m_model->submitAll()) {
        m_lastError = m_model->lastError().text();
        return false;
    }
    // The model reads its row again after a submit; the fields show what was stored.
    if (m_model->rowCount() == 0)
        m_model->select();
    if (m_model->rowCount() == 0) {
        showNoRule(); // another program deleted the rule meanwhile
        return true;
    }
    // Repopulating the model loses the mapper's position. Setting row 0 again refills the fields
    // and renews the values against which later edits are compared.
    m_mapper->setCurrentIndex(0);
    refreshNameLabel();
    return true;
}

void RuleEditorFrame::revertEdits()
{
    ProgrammaticChange quiet(*this);
    // The model goes first: value() and its like may have put edits into it already, and the
    // mapper has to refill the fields from the restored row.
    m_model->revertAll();
    m_mapper->revert();
}

// Writes one column at once, without running ruleEnd(). The other fields are submitted to the
// model beforehand, so typed text is in the row when the write happens.
bool RuleEditorFrame::writeColumnNow(const QString &name, const QVariant &value)
{
    if (!hasRule())
        return false;
    ProgrammaticChange quiet(*this);
    m_mapper->submit();
    if (!WriteColumnNow(*m_model, 0, name, value)) {
        m_lastError = m_model->database().lastError().text();
        return false;
    }
    refreshNameLabel();
    return true;
}

bool RuleEditorFrame::writeFieldNow(QWidget *field, const QString &name, const QVariant &value)
{
    if (!writeColumnNow(name, value))
        return false;
    ProgrammaticChange quiet(*this);
    // Loads the field again from the model so that it shows what the row now holds.
    m_fields->setEditorData(field, m_model->index(0, column(name)));
    return true;
}

QString RuleEditorFrame::lastError() const
{
    return m_lastError;
}

// The column is looked up by name right away, which works because the constructor has already set
// the table. m_bound is the list that showNoRule() empties when there is no row to load.
void RuleEditorFrame::bind(QWidget *field, const QString &name)
{
    m_mapper->addMapping(field, column(name));
    m_bound.append(field);
    onUserEdit(field, [this] { markChanged(); });
}

void RuleEditorFrame::bindPassword(QLineEdit *field, const QString &name)
{
    // Registered with the password binding in place of a plain mapping; clearing and change
    // tracking work as in bind().
    m_fields->addPassword(field, column(name));
    m_bound.append(field);
    onUserEdit(field, [this] { markChanged(); });
}

void RuleEditorFrame::bindPassword(QPlainTextEdit *field, const QString &name)
{
    m_fields->addPassword(field, column(name));
    m_bound.append(field);
    onUserEdit(field, [this] { markChanged(); });
}

void RuleEditorFrame::restoreField(QWidget *field)
{
    m_fields->restoreField(field);
}

// The widget's class picks the signal; a widget of none of these classes, such as a
// HiddenTextField, never notifies. Changes made during a load are dropped by isLoading().
void RuleEditorFrame::onUserEdit(QWidget *field, std::function<void()> changed)
{
    auto notify = [this, changed = std::move(changed)] {
        if (!isLoading())
            changed();
    };
    if (auto *memo = qobject_cast<QPlainTextEdit *>(field))
        connect(memo, &QPlainTextEdit::textChanged, this, notify);
    else if (auto *edit = qobject_cast<QLineEdit *>(field))
        connect(edit, &QLineEdit::textChanged, this, notify);
    else if (auto *radio = qobject_cast<RadioGroupField *>(field))
        connect(radio, &RadioGroupField::userChanged, this, notify);
    else if (auto *button = qobject_cast<QAbstractButton *>(field))
        connect(button, &QAbstractButton::toggled, this, notify);
    else if (auto *combo = qobject_cast<QComboBox *>(field)) {
        // A pick changes the index and typing changes the edit text. In an editable combo one pick
        // can raise both signals, so the callback has to bear being called twice.
        connect(combo, &QComboBox::currentIndexChanged, this, notify);
        connect(combo, &QComboBox::editTextChanged, this, notify);
    }
}

bool RuleEditorFrame::isLoading() const
{
    // Either source suffices: the frame's own count or a field being filled by the delegate.
    return m_loading > 0 || m_fields->isPopulating();
}

void RuleEditorFrame::markChanged()
{
    Btn_do->setEnabled(true);
}

// Starts from true so that a refusal left by an earlier run does not stick; ruleEnd() reports a
// failed check by clearing the flag. With no rule shown there is nothing to check and the answer
// is true.
bool RuleEditorFrame::runEnd()
{
    setSaveOk(true);
    if (!hasRule())
        return true;
    ruleEnd();
    return saveOk();
}

void RuleEditorFrame::showRule(const QString &id)
{
    ProgrammaticChange quiet(*this);
    // The id goes into the filter as a number: a text that is not one becomes 0, so the condition
    // stays well formed.
    m_model->setFilter(QStringLiteral("id=%1").arg(id.toLongLong()));
    if (!m_model->select() || m_model->rowCount() == 0) {
        showNoRule();
        return;
    }
    // Set only once the row has been found, and before ruleInit(), so that hasRule(), value() and
    // setValue() already work there.
    m_shownId = id;
    m_mapper->setCurrentIndex(0);
    if (m_pages)
        m_pages->setEnabled(true);
    refreshNameLabel();
    ruleInit();
}

void RuleEditorFrame::showNoRule()
{
    ProgrammaticChange quiet(*this);
    m_shownId.clear();
    // A condition that is false for each row empties the model but keeps its columns, so the
    // mappings and column() stay valid.
    m_model->setFilter(QStringLiteral("0"));
    m_model->select();
    // The mapper has no row to load, so the fields are emptied one by one. A field that has been
    // deleted meanwhile leaves a null pointer and is skipped.
    for (const QPointer<QWidget> &field : std::as_const(m_bound))
        if (field)
            m_fields->clearField(field);
    if (m_pages)
        m_pages->setEnabled(false);
    refreshNameLabel();
    // ruleInit() runs without a rule too, so an implementation must allow for hasRule() being
    // false.
    ruleInit();
}

// False when the id is not an item of the tree or the shown rule refuses to be left.
bool RuleEditorFrame::showItem(const QString &id)
{
    QTreeWidgetItem *item = FindTreeNodeById(id, m_tree);
    if (!item || isGroupItem(item))
        return false;
    if (id == m_shownId) {
        // Selecting the shown item again would load nothing, so its row is read directly. This
        // drops the rule's unsaved edits.
        showRule(id);
        return true;
    }
    // This goes through the move guard, which may refuse; comparing the current item afterwards
    // tells whether the switch happened.
    m_tree->setCurrentItem(item);
    return m_tree->currentItem() == item;
}

void RuleEditorFrame::showImportedItem(const QString &id, const QString &name, const QString &groupGid)
{
    QTreeWidgetItem *group = nullptr;
    // A groupGid that matches no top-level node leaves group null, and the placing call gets it
    // that way.
    for (int i = 0; i < m_tree->topLevelItemCount() && !group; ++i) {
        if (nodeData(m_tree->topLevelItem(i)).Gid == groupGid)
            group = m_tree->topLevelItem(i);
    }
    // Looked up before placing, because afterwards the id is in the tree in both cases.
    const bool added = !FindTreeNodeById(id, m_tree);
    QTreeWidgetItem *node = nullptr;
    {
        // Taking an overwritten node out of the tree moves the current node for a moment: no switch.
        QuietTree quiet(*this);
        node = PlaceImportedItem(m_tree, group, {.id = id, .name = name});
        if (node && id == m_shownId)
            m_tree->setCurrentItem(node);
    }
    if (!node)
        return;
    if (id == m_shownId)
        showRule(id); // the pages held the row as it was before the import wrote it
    else
        m_tree->setCurrentItem(node); // through the move guard: shows the imported rule
    markChanged();
    if (added)
        emit itemAdded(id);
    // If the guard held the switch back, another node is still current and must not be put into
    // rename.
    if (m_tree->currentItem() == node)
        startRename();
}

void RuleEditorFrame::refreshNameLabel()
{
    // Read from the model, not from a field: a name typed on a page does not show here until it
    // has been submitted and this runs again.
    DBname->setText(hasRule() ? m_model->data(m_model->index(0, column(QStringLiteral("name")))).toString()
                              : QString());
}

// Decides whether the selection may move. Groups pass without a check because the pages go on
// showing the last rule. Going from rule 5 to a group and back to 5 therefore checks nothing,
// while going from that group on to rule 6 ends rule 5 at the second step.
bool RuleEditorFrame::allowTreeMove(QTreeWidgetItem *target)
{
    if (!m_treeReady || m_closing)
        return true;
    // A field whose exit check is being answered keeps the window where it is.
    if (m_exitChecks->pending())
        return false;
    if (!target || isGroupItem(target))
        return true;
    const QString id = nodeData(target).id;
    if (m_shownId.isEmpty() || id == m_shownId)
        return true;
    // Runs while the old rule is still in the model and the fields; a refusal keeps the selection
    // where it was.
    return runEnd();
}

void RuleEditorFrame::treeCurrentChanged(QTreeWidgetItem *current)
{
    if (!m_treeReady || !current || isGroupItem(current))
        return;
    // The shown item selected again keeps its unsaved edits.
    const QString id = nodeData(current).id;
    if (id != m_shownId)
        showRule(id);
}

void RuleEditorFrame::showTreeMenu(const QPoint &position)
{
    QTreeWidgetItem *item = m_tree->itemAt(position);
    if (item) {
        // The actions work on the current node, not on the mouse position, so the clicked node has
        // to become current first.
        m_tree->setCurrentItem(item);
        if (m_tree->currentItem() != item)
            return; // the shown rule did not pass its checks
    }
    const bool group = item && isGroupItem(item);
    // On empty space the adding actions stay usable, copying is hidden, and renaming and deleting
    // are greyed. A group can be deleted only once it has no children.
    treeAction("CopyI")->setVisible(item && !group);
    treeAction("Rename")->setEnabled(item != nullptr);
    treeAction("Del")->setEnabled(item && (!group || item->childCount() == 0));
    if (QAction *exportRule = treeAction("ruleo"))
        exportRule->setEnabled(item && !group && m_exportRule);
    m_treeMenu->popup(m_tree->viewport()->mapToGlobal(position));
}

void RuleEditorFrame::startRename()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    // editItem() opens no editor on an item without this flag, so it is set when a rename starts.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_tree->editItem(item, 0);
}

void RuleEditorFrame::renameTyped(QTreeWidgetItem *item, const QString &typed)
{
    // Answered after the edit has closed: a box shown while the editor commits would commit it again.
    const TNData node = nodeData(item);
    // The node travels by its data, not by its pointer: the item may be gone when the queued call
    // runs, so it is looked up again then.
    QMetaObject::invokeMethod(
        this,
        [this, node, typed] {
            QTreeWidgetItem *item = findTreeNode(m_tree, node);
            if (!item || m_closing)
                return;
            const RuleTreeOps::NameVerdict verdict = m_ops.checkName(node, item->text(0), typed);
            if (verdict.result == RuleTreeOps::NameVerdict::Refused)
                prompts().information(verdict.message);
            // A refusal has shown its message by now; any other verdict short of Accepted ends
            // silently. The label changes only after rename() has succeeded, so the tree never
            // shows a name that was not taken.
            if (verdict.result != RuleTreeOps::NameVerdict::Accepted || !m_ops.rename(node, verdict.name))
                return;
            const bool group = isGroupItem(item);
            {
                // Sorting the node into its new place can move the selection, so it is put back
                // without the guard or a reload.
                QuietTree quiet(*this);
                const bool wasCurrent = m_tree->currentItem() == item;
                item->setText(0, verdict.name);
                placeNodeSorted(item);
                if (wasCurrent)
                    m_tree->setCurrentItem(item);
            }
            if (group) {
                emit groupRenamed(node.Gid);
                return;
            }
            if (node.id == m_shownId) {
                // The rename went past the model, so its row has to be read again to hold the new
                // name. The fields are submitted first so that typed edits are in the row and not
                // only on the page.
                ProgrammaticChange quiet(*this);
                m_mapper->submit();
                RereadRowKeepingEdits(*m_model, 0);
                refreshNameLabel();
            }
            markChanged();
            emit itemRenamed(node.id);
        },
        Qt::QueuedConnection);
}

void RuleEditorFrame::itemDropped(QTreeWidgetItem *item, QTreeWidgetItem *target)
{
    // A drop on an item counts as a drop into that item's group. A dragged group has no parent and
    // is ignored, as is a drop within the same group.
    QTreeWidgetItem *group = isGroupItem(target) ? target : target->parent();
    QTreeWidgetItem *from = item->parent();
    if (!group || !from || group == from)
        return;
    const TNData node = nodeData(item);
    // Stored first: if this fails, the tree keeps the item where it was.
    if (!m_ops.moveItem(node.id, nodeData(group).Gid))
        return;
    {
        QuietTree quiet(*this);
        // removeChild() does not delete the item, so the same node is inserted again below. It is
        // out of the tree for a moment, which is why the selection handling is off and the node is
        // selected again at the end.
        from->removeChild(item);
        setNodeGroup(item, nodeData(group).Gid);
        insertNodeSorted(m_tree, group, item);
        group->setExpanded(true);
        m_tree->setCurrentItem(item);
    }
    if (node.id == m_shownId) {
        ProgrammaticChange quiet(*this);
        // The move was stored past the model, so the row is read again here, as after a rename.
        m_mapper->submit();
        RereadRowKeepingEdits(*m_model, 0);
    }
    emit itemMoved(node.id);
}

void RuleEditorFrame::addItem()
{
    const QString id = AddRuleItem(m_tree, m_model->database(), m_spec.kind);
    markChanged();
    // An empty id means no item was added, so nobody is told of one.
    if (!id.isEmpty())
        emit itemAdded(id);
}

void RuleEditorFrame::copyItem()
{
    // The shown rule is saved first, as a switch would: the copy is made of the stored row, and the edits
    // of the source are neither lost nor posted unchecked.
    QTreeWidgetItem *current = m_tree->currentItem();
    if (current && !isGroupItem(current) && !runEnd())
        return;
    const QString shown = m_shownId;
    // The source has already passed runEnd(). Without a shown id the move guard does not run it a
    // second time if the copy becomes the current node; showRule() then sets the new id.
    m_shownId.clear();
    const QString id = CopyRuleItem(m_tree, m_model->database(), m_spec.kind);
    markChanged();
    if (id.isEmpty()) {
        // No copy was made and the source is still on the pages, so it counts as shown again.
        m_shownId = shown;
        return;
    }
    emit itemAdded(id);
}

void RuleEditorFrame::addGroup()
{
    AddRuleGroup(m_tree, m_model->database(), m_spec.kind);
    markChanged();
}

void RuleEditorFrame::deleteNode()
{
    QTreeWidgetItem *current = m_tree->currentItem();
    if (!current || !prompts().question(QStringLiteral("是否要删除？"), QStringLiteral("询问"), Prompts::No))
        return;
    // A field's check waiting for its answer holds up no deletion (the tree's selection moves).
    m_exitChecks->discard();
    // Copied now, because the tree item is gone by the time the id is compared and the signal is
    // sent.
    const TNData node = nodeData(current);
    const bool shown = !isGroupItem(current) && node.id == m_shownId;
    if (shown)
        m_shownId.clear(); // nothing to save of a rule that goes
    // With m_shownId empty the selection can leave the deleted rule without runEnd(). If another
    // rule becomes current, showRule() fills m_shownId again, and the test below uses that to tell
    // whether a neighbour took over.
    if (!DeleteRuleNode(m_tree, m_model->database(), m_spec.kind)) {
        // The deletion did not happen, so the rule on the pages has to be checked and saved as
        // before.
        if (shown)
            m_shownId = node.id;
        return;
    }
    if (shown && m_shownId.isEmpty())
        showNoRule(); // no other rule took its place
    markChanged();
    emit itemDeleted(node);
}

void RuleEditorFrame::expandAll(bool expand)
{
    // Repainting is held back until all nodes have changed.
    m_tree->setUpdatesEnabled(false);
    if (expand)
        m_tree->expandAll();
    else
        m_tree->collapseAll();
    m_tree->setUpdatesEnabled(true);
    m_tree->scrollToTop();
}

void RuleEditorFrame::Btn_doClick()
{
    if (m_exitChecks->pending())
        return;
    // After a refusal the button stays enabled, so the user can correct the field and apply again.
    if (runEnd())
        Btn_do->setEnabled(false);
}

void RuleEditorFrame::Btn_okClick()
{
    if (m_exitChecks->pending())
        return;
    runEnd();
    // Runs even when runEnd() refused. The flag is read again after it, so a refusal set there
    // keeps the window open too.
    afterOkEnd();
    if (saveOk())
        accept();
}

void RuleEditorFrame::Btn_cancelClick()
{
    setSaveOk(true);
    // The edits go before the window closes: done() posts the row when saveOk is true, and by then
    // no field differs from its stored value. What was applied earlier stays stored.
    revertEdits();
    reject();
}

// Goes by the saveOk left from the last check and does not run ruleEnd() again: a row that passed
// is posted, a refused one loses its edits.
void RuleEditorFrame::closingRow()
{
    if (saveOk() && hasRule())
        post(); // errors ignored: the window closes
    else
        revertEdits();
}

// OK, Cancel and the title bar's close button all arrive here through accept() or reject().
// m_closing makes the closing work run once, even if done() is called again, and from then on lets
// tree moves pass unchecked.
void RuleEditorFrame::done(int result)
{
    if (!m_closing) {
        m_closing = true;
        closingRow();
        QTreeWidgetItem *selected = m_tree->currentItem();
        // With a group or nothing selected an empty id is remembered.
        m_ops.rememberItem(selected && !isGroupItem(selected) ? nodeData(selected).id : QString());
        closingExtras();
        // The counterpart of closePendingRows in openRules(). It comes after the row has been
        // posted or reverted and is skipped when no plan is current.
        if (m_spec.reopenPendingRows && !runState().CurrentPlanId.isEmpty())
            m_spec.reopenPendingRows(runState().CurrentPlanId);
        CloseHelp();
    }
    QDialog::done(result);
}

#include "windows/plan/rulepicker.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyle>
#include <QTreeView>
#include <QWheelEvent>

namespace {
constexpr int RuleIdRole = Qt::UserRole + 1;
constexpr int PopupMinimumHeight = 240;
} // namespace

RulePicker::RulePicker(const QString &name, QWidget *parent) : QComboBox(parent)
{
    setObjectName(name);
    m_model = new QStandardItemModel(this);
    m_view = new QTreeView(this);
    m_view->setHeaderHidden(true);
    m_view->setRootIsDecorated(true);
    m_view->setItemsExpandable(true);
    m_view->setUniformRowHeights(true);
    setModel(m_model);
    setView(m_view);
    setMaxVisibleItems(20);
    // A pick in the list; the view's current index is the full index of the node (a rule below a group).
    connect(this, &QComboBox::activated, this, [this] { chosen(m_view->currentIndex()); });
}

void RulePicker::setGroups(const QList<PickerGroup> &groups)
{
    const QSignalBlocker quiet(this);
    m_model->clear();
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    for (const PickerGroup &group : groups) {
        auto *root = new QStandardItem(folder, group.name);
        root->setFlags(Qt::ItemIsEnabled); // a group is never chosen
        for (const PickerRule &rule : group.rules) {
            auto *item = new QStandardItem(rule.name);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setData(rule.id, RuleIdRole);
            root->appendRow(item);
        }
        m_model->appendRow(root);
    }
    const QString chosenBefore = m_selectedId;
    m_selectedId.clear();
    setCurrentIndex(-1);
    selectId(chosenBefore);
}

QModelIndex RulePicker::indexOfId(const QString &id) const
{
    if (id.isEmpty())
        return QModelIndex();
    for (int g = 0; g < m_model->rowCount(); ++g) {
        const QStandardItem *group = m_model->item(g);
        for (int r = 0; r < group->rowCount(); ++r)
            if (group->child(r)->data(RuleIdRole).toString() == id)
                return group->child(r)->index();
    }
    return QModelIndex();
}

QString RulePicker::idOfText(const QString &text) const
{
    if (text.isEmpty())
        return QString();
    for (int g = 0; g < m_model->rowCount(); ++g) {
        const QStandardItem *group = m_model->item(g);
        for (int r = 0; r < group->rowCount(); ++r)
            if (group->child(r)->text() == text)
                return group->child(r)->data(RuleIdRole).toString();
    }
    return QString();
}

void RulePicker::selectId(const QString &id)
{
    const QSignalBlocker quiet(this);
    const QModelIndex index = indexOfId(id);
    if (!index.isValid()) {
        // An id no rule has any more (a deleted rule) shows nothing rather than the bare number.
        m_selectedId.clear();
        setCurrentIndex(-1);
        update();
        return;
    }
    // The combo box chooses among the children of its root: the rule's group for a moment.
    setRootModelIndex(index.parent());
    setCurrentIndex(index.row());
    setRootModelIndex(QModelIndex());
    m_view->setCurrentIndex(index);
    m_selectedId = id;
    update();
}

void RulePicker::chosen(const QModelIndex &index)
{
    const QString id = index.data(RuleIdRole).toString();
    if (id.isEmpty()) {
        selectId(m_selectedId); // Enter on a group chooses nothing
        return;
    }
    m_selectedId = id;
    emit picked(id);
}

void RulePicker::showPopup()
{
    m_view->expandAll();
    const QModelIndex current = indexOfId(m_selectedId);
    if (current.isValid())
        m_view->setCurrentIndex(current);
    QComboBox::showPopup();
    if (QWidget *popup = m_view->window(); popup && popup->height() < PopupMinimumHeight)
        popup->resize(popup->width(), PopupMinimumHeight);
    if (current.isValid())
        m_view->scrollTo(current);
}

void RulePicker::hidePopup()
{
    // The combo box also calls this when it is hidden (another page shown): only a list that was open closes.
    const bool wasOpen = m_view->isVisible();
    QComboBox::hidePopup();
    if (wasOpen)
        emit listClosed();
}

void RulePicker::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        showPopup();
        return;
    default:
        QComboBox::keyPressEvent(event);
    }
}

void RulePicker::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

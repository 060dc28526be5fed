#include "support/itemclicks.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <memory>

QPoint checkBoxCenter(const QAbstractItemView *view, const QModelIndex &index)
{
    // The check box sits where the style puts it for the cell's options; only the left-to-right placement
    // and the cell's rectangle matter for its place.
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.rect = view->visualRect(index);
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    option.checkState = index.data(Qt::CheckStateRole).value<Qt::CheckState>();
    return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view).center();
}

void clickCell(QAbstractItemView *view, const QModelIndex &index)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

namespace {
// A double click as the mouse makes it: press and release, then the double click and its release. The
// views act on the double click only when the press before it hit the same cell.
void doubleClickAt(QWidget *widget, QPoint pos)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, pos);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, pos);
}
} // namespace

void doubleClickCell(QAbstractItemView *view, const QModelIndex &index)
{
    doubleClickAt(view->viewport(), view->visualRect(index).center());
}

void clickCheckBox(QAbstractItemView *view, const QModelIndex &index)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, checkBoxCenter(view, index));
}

void clickSection(QHeaderView *header, int logicalIndex)
{
    const int x = header->sectionViewportPosition(logicalIndex) + header->sectionSize(logicalIndex) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
}

void doubleClickSectionEdge(QHeaderView *header, int logicalIndex)
{
    const int x = header->sectionViewportPosition(logicalIndex) + header->sectionSize(logicalIndex) - 1;
    doubleClickAt(header->viewport(), QPoint(x, header->height() / 2));
}

void typeText(QWidget *widget, const QString &text)
{
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(widget, &commit);
}

void editCell(QAbstractItemView *view, const QModelIndex &index, const QString &text)
{
    doubleClickCell(view, index);
    QWidget *editor = QApplication::focusWidget();
    if (!editor || editor == view)
        return; // no editor opened
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    typeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits in a queued call, and what the commit queues comes after it.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
}

void dropOnto(QAbstractItemView *view, const QModelIndex &source, const QModelIndex &target)
{
    clickCell(view, source);
    const std::unique_ptr<QMimeData> data(view->model()->mimeData({source}));
    if (!data)
        return;
    const QPointF at = view->visualRect(target).center();
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(at.toPoint(), Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &move);
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &drop);
    QCoreApplication::processEvents();
}

bool chooseEntry(QComboBox *combo, int index)
{
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView *list = combo->view();
    if (!QTest::qWaitFor([list] { return list->isVisible(); }))
        return false;
    QTest::keyClick(list, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    if (!QTest::qWaitFor([list] { return !list->isVisible(); }) || combo->currentIndex() != index)
        return false;
    combo->window()->activateWindow();
    return QTest::qWaitForWindowActive(combo->window());
}

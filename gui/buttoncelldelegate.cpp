#include "gui/buttoncelldelegate.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

namespace {
bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}
} // namespace

ButtonCellEditor::ButtonCellEditor(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("celleditor"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_line = new QLineEdit(this);
    m_line->setObjectName(QStringLiteral("celledit"));
    m_line->setFrame(false);
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("btn_celledit"));
    m_button->setText(QStringLiteral("..."));
    m_button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_line, 1);
    layout->addWidget(m_button);
    setFocusProxy(m_line);
    m_line->installEventFilter(this);
    connect(m_button, &QToolButton::clicked, this, &ButtonCellEditor::buttonClicked);
}

bool ButtonCellEditor::eventFilter(QObject *watched, QEvent *event)
{
    // The grid watches this editor, not its line: Tab would otherwise move the focus out of the line
    // before the grid saw it, the cell's editor would close, and the focus would land outside the grid.
    // Handed on, the grid commits the cell and opens the next one, as in a grid with plain line editors.
    if (watched == m_line && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return QCoreApplication::sendEvent(this, event);
    }
    return QWidget::eventFilter(watched, event);
}

QString ButtonCellEditor::text() const
{
    return m_line->isReadOnly() ? m_text : m_line->text();
}

void ButtonCellEditor::setText(const QString &text)
{
    m_text = text;
    const bool lines = hasLineBreak(text);
    m_line->setReadOnly(lines);
    // A read-only line shows the breaks as blanks; the text itself keeps them.
    m_line->setText(lines ? QString(text).replace(QLatin1String("\r\n"), QLatin1String(" ")) : text);
}

ButtonCellDelegate::ButtonCellDelegate(QObject *parent, Edit edit)
    : QStyledItemDelegate(parent), m_edit(std::move(edit))
{
}

QWidget *ButtonCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                          const QModelIndex &index) const
{
    auto *editor = new ButtonCellEditor(parent);
    const QPersistentModelIndex cell(index);
    connect(editor, &ButtonCellEditor::buttonClicked, this,
            [this, editor, cell] { buttonClicked(editor, cell); });
    return editor;
}

void ButtonCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<ButtonCellEditor *>(editor)->setText(index.data(Qt::EditRole).toString());
}

void ButtonCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                      const QModelIndex &index) const
{
    const QString text = static_cast<ButtonCellEditor *>(editor)->text();
    if (text != index.data(Qt::EditRole).toString())
        model->setData(index, text, Qt::EditRole);
}

void ButtonCellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void ButtonCellDelegate::buttonClicked(ButtonCellEditor *editor, const QPersistentModelIndex &index) const
{
    if (!index.isValid() || !m_edit)
        return;
    QPointer<ButtonCellEditor> alive(editor);
    const std::optional<QString> edited = m_edit(index, editor->text());
    if (!alive || !edited)
        return;
    alive->setText(*edited);
    // The window's result is the user's edit: into the cell now, the editor closed.
    emit const_cast<ButtonCellDelegate *>(this)->commitData(alive);
    emit const_cast<ButtonCellDelegate *>(this)->closeEditor(alive);
}

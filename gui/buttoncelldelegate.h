#pragma once

#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;

// The in-place editor of a grid cell whose text is best edited in a window of its own (a rule with tags, a
// parameter value): a line `celledit` for short edits and a "..." button `btn_celledit` that hands the
// cell's text to that window. A text with line breaks is shown read-only in the line (a line cannot hold
// them); the button edits it.
class ButtonCellEditor : public QWidget
{
    Q_OBJECT
public:
    explicit ButtonCellEditor(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *line() const { return m_line; }
    QToolButton *button() const { return m_button; }

signals:
    void buttonClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_line = nullptr;
    QToolButton *m_button = nullptr;
    QString m_text;
};

// The delegate that gives the cells of a grid the ButtonCellEditor. The button calls edit with the cell
// and the editor's text; a text it returns becomes the cell's (committed at once), nothing leaves the
// cell as it was. A commit writes the cell only when its text changed, so every change signal of the
// model stands for a real edit.
//
//     auto *cells = new ButtonCellDelegate(grid, [this](const QModelIndex &cell, const QString &text) {
//         return EditRuleText(this, cell.column() == 0 ? 1 : 2, text);
//     });
//     grid->setItemDelegate(cells);
class ButtonCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using Edit = std::function<std::optional<QString>(const QModelIndex &cell, const QString &text)>;

    ButtonCellDelegate(QObject *parent, Edit edit);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

private:
    void buttonClicked(ButtonCellEditor *editor, const QPersistentModelIndex &index) const;

    Edit m_edit;
};

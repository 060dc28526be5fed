#pragma once

#include "windows/rulecj/cjtagtable.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QMenu;
class QPlainTextEdit;
class QToolButton;
class TFrm_pz_cj;

// Hides every entry of the menu, then shows those at the comma-separated positions (from 0).
void showmenuitems(QMenu *menu, const QString &itemnames);
// Hides every entry of the menu, then shows those whose object names are listed (comma-separated).
void showmenuitemsbyname(QMenu *menu, const QString &itemnames);

// The tag buttons beside the rule fields of the collection-rule editor (the table of cjtagtable.h): a click
// inserts the field's main tag at its cursor, the arrow opens the one shared menu PM_tags reduced to the
// field's entries. "数据项" entries pick a name in the input dialog; "常用正则" (TB_regex) sets a preset
// expression with its switches.
class CjTagMenus : public QObject
{
    Q_OBJECT
public:
    explicit CjTagMenus(TFrm_pz_cj &window);

    QMenu *menu() const { return PM_tags; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Wired
    {
        CjTagButton entry;
        QPointer<QPlainTextEdit> field;
    };

    void wireButtons();
    void wireRegexPresets();
    void serve(const Wired &wired);
    void insert(const CjTagAction &action, QPlainTextEdit *field);
    void pickItem(const CjTagAction &action, QPlainTextEdit *field);
    void applyRegexPreset(const RegexPreset &preset);
    QStringList pickableItems(CjItemPick pick);

    TFrm_pz_cj &m_window;
    QMenu *PM_tags = nullptr;
    QHash<QToolButton *, Wired> m_buttons;
    QPointer<QPlainTextEdit> m_target;
};

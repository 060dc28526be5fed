/*
 * Connects the tag buttons and the preset menu of the rule editor to its text fields. One menu is
 * built with every tag entry and shared by the buttons: a press on a button records the field it
 * serves and hides the entries that field does not use, and a chosen entry then goes to the
 * recorded field. A plain click inserts the button's first entry without the menu. Both ways meet
 * in insert(), which writes the tag or first asks for an item name. Buttons are looked up by
 * object name during construction, so they must exist by then.
 */
#include "windows/rulecj/cjtagmenus.h"

#include "engine/platform/prompts.h"
#include "gui/dlg_inputmsg.h"
#include "windows/rulecj/frm_pz_cj.h"
#include "windows/rulecj/pageconfigmodel.h"

#include <QCheckBox>
#include <QEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolButton>

namespace {
QStringList listedNames(const QString &itemnames)
{
    QStringList names;
    for (const QString &name : itemnames.split(u',', Qt::SkipEmptyParts))
        names.append(name.trimmed());
    return names;
}

void hideAll(QMenu *menu)
{
    for (QAction *action : menu->actions())
        action->setVisible(false);
}
} // namespace

void showmenuitems(QMenu *menu, const QString &itemnames)
{
    hideAll(menu);
    const QList<QAction *> actions = menu->actions();
    for (const QString &position : listedNames(itemnames)) {
        bool ok = false;
        const int index = position.toInt(&ok);
        // Text that is no number leaves ok false and is skipped like a position out of range: "0,
        // 2, 9" on a menu of three entries shows the first and the third.
        if (ok && index >= 0 && index < actions.size())
            actions.at(index)->setVisible(true);
    }
}

void showmenuitemsbyname(QMenu *menu, const QString &itemnames)
{
    hideAll(menu);
    const QStringList names = listedNames(itemnames);
    for (QAction *action : menu->actions()) {
        if (names.contains(action->objectName()))
            action->setVisible(true);
    }
}

CjTagMenus::CjTagMenus(TFrm_pz_cj &window) : QObject(&window), m_window(window)
{
    PM_tags = new QMenu(&window);
    PM_tags->setObjectName(QStringLiteral("PM_tags"));
    for (const CjTagAction &entry : CjTagActions()) {
        QAction *action = PM_tags->addAction(entry.caption);
        action->setObjectName(entry.name);
        // The entry is captured by value, as the lambda outlives the loop. m_target turns null by
        // itself when its field is destroyed, and the choice then does nothing.
        connect(action, &QAction::triggered, this, [this, entry] {
            if (m_target)
                insert(entry, m_target);
        });
    }
    wireButtons();
    wireRegexPresets();
}

void CjTagMenus::wireButtons()
{
    for (const CjTagButton &entry : CjTagButtons()) {
        auto *button = m_window.findChild<QToolButton *>(entry.button);
        auto *field = m_window.findChild<QPlainTextEdit *>(entry.field);
        if (!button || !field)
            continue;
        m_buttons.insert(button, Wired{entry, field});
        button->setMenu(PM_tags);
        button->installEventFilter(this);
        button->setEnabled(true);
        connect(button, &QToolButton::clicked, this, [this, button] {
            // value() returns a copy, which the const reference keeps alive to the end of the
            // handler. An empty entry list gives an empty name, for which the lookup finds no
            // action.
            const Wired &wired = m_buttons.value(button);
            if (const CjTagAction *first = CjTagActionNamed(wired.entry.entries.value(0));
                first && wired.field)
                insert(*first, wired.field);
        });
    }
}

bool CjTagMenus::eventFilter(QObject *watched, QEvent *event)
{
    // The shared menu opens from the press on a button's arrow: it serves the field of that button.
    if (event->type() == QEvent::MouseButtonPress) {
        if (auto *button = qobject_cast<QToolButton *>(watched); button && m_buttons.contains(button))
            serve(m_buttons.value(button));
    }
    // Passing the press on lets the button open the menu, by now already reduced to this field's
    // entries.
    return false;
}

void CjTagMenus::serve(const Wired &wired)
{
    m_target = wired.field;
    showmenuitemsbyname(PM_tags, wired.entry.entries.join(u','));
}

void CjTagMenus::insert(const CjTagAction &action, QPlainTextEdit *field)
{
    // Item entries carry an empty tag, so they must leave here before any text is written.
    if (action.pick != CjItemPick::None) {
        pickItem(action, field);
        return;
    }
    // The whole text is searched, the selection included, so a selected single-use tag cannot be
    // replaced by itself.
    if (action.once && TagAlreadyPresent(field->toPlainText(), action.tag)) {
        prompts().information(TagAlreadyPresentMessage);
        return;
    }
    // At the cursor, replacing the selection, as typing would: the field's edit marks the rule changed.
    QTextCursor cursor = field->textCursor();
    cursor.insertText(action.tag);
    field->setTextCursor(cursor);
    field->setFocus(Qt::OtherFocusReason);
}

QStringList CjTagMenus::pickableItems(CjItemPick pick)
{
    int page = -1;
    if (pick == CjItemPick::PageItems)
        page = m_window.selectedPage();
    else
        page = m_window.pageNames().indexOf(m_window.value(QStringLiteral("spfrompage")).toString());
    // A paging page that is not among the names comes back from indexOf as -1 and yields an empty
    // list.
    if (page < 0)
        return {};
    const int items = CjPageConfigModel(m_window.CjPageConfig).itemCount(page);
    return m_window.itemcanquoted(page, items, pick == CjItemPick::PagingItems)
        .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

void CjTagMenus::pickItem(const CjTagAction &action, QPlainTextEdit *field)
{
    // Without its page ("下级页面网址合成" with no page selected, a paging with no page of its own) there is
    // nothing to pick from.
    const bool pageKnown =
        action.pick == CjItemPick::PageItems
            ? m_window.selectedPage() >= 0
            : m_window.pageNames().contains(m_window.value(QStringLiteral("spfrompage")).toString());
    if (!pageKnown)
        return;
    const std::optional<QString> name = AskInput(
        &m_window,
        {.mode = 7, .prompt = QStringLiteral("请选择可用数据项："), .entries = pickableItems(action.pick)});
    if (!name || name->isEmpty())
        return;
    // The finished tag goes back through insert() with pick left at None, so the dialog does not
    // open a second time; an item named abc is written as <[abc]>. With once false, the same item
    // may be inserted repeatedly.
    insert({action.name, action.caption, QStringLiteral("<[") + *name + QStringLiteral("]>"), false}, field);
}

void CjTagMenus::wireRegexPresets()
{
    auto *button = m_window.findChild<QToolButton *>(QStringLiteral("TB_regex"));
    if (!button)
        return;
    auto *presets = new QMenu(button);
    presets->setObjectName(QStringLiteral("PM_regex"));
    presets->setToolTipsVisible(true);
    for (const RegexPreset &preset : RegexPresets()) {
        QAction *action = presets->addAction(preset.caption);
        action->setObjectName(preset.name);
        if (!preset.hint.isEmpty())
            action->setToolTip(preset.hint);
        connect(action, &QAction::triggered, this, [this, preset] { applyRegexPreset(preset); });
    }
    button->setMenu(presets);
    // Its click opens the list too: a preset replaces the whole expression, never by a slip of the mouse.
    button->setPopupMode(QToolButton::InstantPopup);
    button->setEnabled(true);
}

void CjTagMenus::applyRegexPreset(const RegexPreset &preset)
{
    auto *expression = m_window.findChild<QPlainTextEdit *>(QStringLiteral("itemrule_regex"));
    if (!expression)
        return;
    // Replacing the selected document through a cursor is an ordinary edit that the user can undo,
    // whereas setPlainText would clear the undo history.
    QTextCursor cursor(expression->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(preset.pattern);
    const struct
    {
        const char *box;
        bool checked;
    } switches[] = {{"itemregex_group", false}, {"itemregex_case", true}, {"itemregex_global", true}};
    for (const auto &entry : switches) {
        // A missing check box is passed over and the others are still set.
        if (auto *box = m_window.findChild<QCheckBox *>(QString::fromLatin1(entry.box)))
            box->setChecked(entry.checked);
    }
}

#pragma once

// The collection-rule editor on a program folder of its own, driven with real clicks and keys: what the
// tests of its pages share over what every rule editor's tests share.

#include "ruleeditorfixture.h"

#include "engine/text/json.h"
#include "windows/rulecj/frm_pz_cj.h"

#include <QListWidget>

class CjEditorFixture : public RuleEditorTest<TFrm_pz_cj>
{
protected:
    using RuleEditorTest::showPage;
    using RuleEditorTest::stored;

    QPlainTextEdit *memo(const char *name) { return field<QPlainTextEdit>(name); }
    QString stored(const char *column, int id = 5) const { return stored("rule_c", column, id).toString(); }
    Json storedConfigs(int id = 5) const
    {
        Json configs;
        JsonText::parse(stored("configs", id), &configs);
        return configs;
    }
    // The page configuration as stored in the row.
    Json storedPages(int id = 5) const
    {
        Json pages;
        JsonText::parse(JsonText::readText(storedConfigs(id), "pageconfig"), &pages);
        return pages;
    }
    // A page of one of the editor's inner page controls.
    void showPage(const char *tabs, const QString &caption)
    {
        auto *control = field<QTabWidget>(tabs);
        for (int i = 0; i < control->count(); ++i)
            if (control->tabText(i) == caption)
                control->setCurrentIndex(i);
    }
    void clickItem(QListWidget *list, int row) { clickCell(list, list->model()->index(row, 0)); }
    QStringList texts(QListWidget *list) const
    {
        QStringList items;
        for (int row = 0; row < list->count(); ++row)
            items.append(list->item(row)->text());
        return items;
    }
    // The texts of the boxes shown since the last call.
    QStringList newBoxes()
    {
        QStringList shown;
        for (qsizetype i = m_boxesSeen; i < prompts.boxes.size(); ++i)
            shown.append(prompts.boxes[i].text);
        m_boxesSeen = prompts.boxes.size();
        return shown;
    }

private:
    qsizetype m_boxesSeen = 0;
};

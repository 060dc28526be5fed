#pragma once

#include <QSet>
#include <QSqlDatabase>
#include <QString>

// The plain side of saving a collection rule in its editor.

// Which rules changed a field that decides which links the list round finds (list addresses, list rules,
// the link template, the order, the multi-level pages, paging, downloads, cookies) and were then saved.
// The rows those rules collected before are stale: "确定" deletes the unpublished ones of the plans that run
// them. A change the user never saved marks nothing, and loading a rule marks nothing.
class CjListChanges
{
public:
    // A rule is shown: its unsaved changes (if any) are forgotten.
    void ruleShown() { m_pending = false; }
    // The user changed such a field of the shown rule.
    void fieldChanged() { m_pending = true; }
    // The shown rule was saved: a change since it was shown (or last saved) marks it.
    void ruleSaved(qint64 ruleId);
    // Such a field of the rule was written at once (captured cookies).
    void savedAtOnce(qint64 ruleId) { m_rules.insert(ruleId); }

    bool pending() const { return m_pending; }
    const QSet<qint64> &rules() const { return m_rules; }

    // Deletes, in one transaction on the article database, the unpublished rows of every plan that runs a
    // marked rule, then forgets the marks. False, with the marks kept, when a query failed.
    bool deleteStaleRows(QSqlDatabase settings, QSqlDatabase articles);

private:
    bool m_pending = false;
    QSet<qint64> m_rules;
};

// The exit of a single-line field: only the first line is kept, trimmed.
QString FirstLineTrimmed(const QString &text);

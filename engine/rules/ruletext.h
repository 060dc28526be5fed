#pragma once

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>

// Rule texts: one row of rule_c, rule_key or rule_post as plain text that carries it to another
// installation. Five header lines ("# OV" + kind word + "规则文本", the rule's name, "# 版本号：3.3.5", the
// time of writing, "#"), then one block a column: "[" column "]", the Base64 of the value's UTF-8 bytes in
// lines of 76, "[/" column "]". Texts up to version 3.1.9 carry their values in the ANSI code page; texts
// whose version starts with "2." come from the previous generation and need their older columns converted.

// The kind word of a kind key ("cj" 采集, "key" 中间, "post" 发布, compared in lower case); empty for any
// other.
QString RuleKindWord(const QString &kind);

// The rule text of one row. `rule` holds every column of the kind's table in the table's order ("select *"
// on the table); every column but the first (id) is written. The stored passwords of a publishing rule
// (FTPpsw, ftpproxypwd, the accounts of userlist) are written in the clear so that another installation can
// take them over, as are its cookies (lgcookies, postcookies).
//
// The text therefore is a secret: never write it to a log view, the plan log or standard error, and create
// any file that holds it readable by the user only (UserTextFile::ownerOnly).
//
// The name is written trimmed, as the editors store names, in the header and in its block. A name that the
// naming rule refuses even trimmed gives no text; `refusal`, when given, then receives the naming rule's
// message.
//
// The result ends with CR LF; the editors trim it before they show it.
QString ExportRuleText(const QSqlRecord &rule, const QString &kind, QString *refusal = nullptr);

struct RuleTextImport
{
    QString text;
    QString kind;    // "cj", "key" or "post": the button's kind
    QString groupId; // g_id of the group the rule goes into (the group of the node selected in the tree)
};

struct RuleTextImportResult
{
    enum Outcome
    {
        NotARuleText, // empty, or without the kind's marker: nothing happens and nothing is shown
        Invalid,      // refused before anything was written; `reason` is the message to show as it is
        Failed,       // the database or the key store failed; nothing was written; `reason` is their text
        Written,
    };
    Outcome outcome = NotARuleText;
    QString id;   // Written: the id of the written row
    QString name; // Written: the name it was written under
    bool overwritten = false;
    QString reason;

    // What the import window shows once: nothing, the refusal, or "导入规则失败：" + the reason.
    QString message() const;
};

// Reads a rule text of the request's kind and writes it into the kind's table in one transaction.
// - The version is read from the header's own version line; only a version beginning "2." marks a text of
//   the previous generation.
// - Refused (Invalid, "无效的规则文本" CR LF what is wrong): a name the naming rule refuses (the message says
//   so), and, for texts newer than 3.1.9, a block that is not whole Base64 of UTF-8 (the message names the
//   block: "无效的规则文本" CR LF "[column]").
// - An empty block stores the empty text in a text column and NULL in a number column (its default applies).
// - A name the table already holds asks "发现相同名称规则，是否覆盖？" through prompts(): Yes overwrites that
//   row (moving it into the group), No writes a new row under the next free name ("x(1)").
// - Columns come from the table itself; a block the table has no column for, "[id]" and "[g_id]" are
//   ignored, a column without a block keeps its default (new row) or its value (overwrite). Passwords are
//   stored protected.
// The routine shows nothing else: the caller shows message().
RuleTextImportResult ImportRuleText(QSqlDatabase db, const RuleTextImport &request);

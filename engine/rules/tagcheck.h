#pragma once

#include <QString>

// The first misuse of tags in a rule text, for the editors to point at before they accept the text.
//
// X and Y count UTF-16 units of the text passed in. An editor therefore passes the text as its edit holds it
// (QPlainTextEdit::toPlainText(), line breaks as LF), not the stored CR LF text, and on a fault selects Y
// units from position X (1-based) under its own message:
//   kind 0, list URLs, list area and analysis, paging rules, multi-level list ranges:
//   "规则标记使用错误，请修改" kind 0, page rules and page URL rules, data item rules:
//   "数据项采集规则标记使用错误，请修改" kind 2, a data item's fixed value:
//   "数据项内容格式标记使用错误，请修改" kind 1, tag editor in cleaning mode; kind 2, parameter editor:
//   "标记使用错误，请修改" kind 3, tag editor in list mode:                                   "标记使用错误"
//   followed by Msg
struct TPosMsg
{
    int X = 0;   // 1-based position of the fault; 0 when the text has none
    int Y = 0;   // length of the offending text
    QString Msg; // the extra message of the sub-loop check, else empty
};

// Kinds of text:
//   0 collection-rule texts (list and page rules, paging rules, data item rules): tags may not touch
//   1 the find part of a cleaning rule: item and wildcard tags may not touch, "<%eq!=" and "<%null%>" must
//     stand alone
//   2 value templates (fixed data item values, publishing parameter values): brackets only
//   3 list URL templates: at most one sub-loop tag "<%l="
// Every kind first has its "<% %>" and "<[ ]>" brackets checked; any other kind gets only that check.
// The check runs in time linear in the text, whatever the text holds.
TPosMsg CheckTemplateMarkers(const QString &text, int kind);

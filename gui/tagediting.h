#pragma once

#include <QString>

#include <optional>

// The plain side of the tag editors (the tag editor Tfrm_editor, the parameter editor Tfrm_posteditor):
// which tag a button inserts, the help texts they give the input dialog, the check of "确定" and the
// preview, all without widgets.

// The first item tag "<%itemdata1%>" … "<%itemdata9%>" the text does not hold yet, ignoring case
// ("<%itemdata%>" counts as the first); empty when all nine are there.
QString NextItemDataTag(const QString &text);

// Whether the text holds the tag start (such as "<%l=" or "<%p="), ignoring case.
bool HoldsTagStart(const QString &text, const QString &tagStart);

// The misuse of tags that "确定" refuses, with the span to select: start counts UTF-16 units from 0.
struct TagFault
{
    QString message;
    int start = 0;
    int length = 0;
};
// The first misuse of tags in a text of the kind (CheckTemplateMarkers), told with the caller's message.
// text is as its memo holds it (line breaks LF), so the span fits the memo.
std::optional<TagFault> TagFaultOf(const QString &text, int kind, const QString &message);
// The tag editor by its mode: the find text of a cleaning rule (1) and a list address (3) are checked,
// a replacement (2) is not. text is as the memo holds it (line breaks LF), so the span fits the memo.
std::optional<TagFault> TagEditorFault(int mode, const QString &text);
// The value of a publishing parameter: the bracket checks, and no "<%" left unclosed at the end.
std::optional<TagFault> ParameterValueFault(const QString &text);

// The help texts the editors pass to the input dialog (lines joined by CR LF).
namespace TagHelp {
// The random pick "<%r=": numbered examples in the parameter editor, plain ones in the tag editor.
QString randomPick(bool numbered);
QString notEqual();
QString time();
QString randomPosition();
QString randomString();
QString itemReference();
} // namespace TagHelp

// The tooltip of the random-pick buttons, with its examples.
QString RandomPickTooltip();

// The tag editor's preview of a template: ExpandValueMarkersTest(template trimmed, 50), made fit to show.
// Each line is cut after PreviewLineLimit characters and the whole after PreviewTotalLimit, both marked
// with PreviewCutMark. A template whose expansion would cost more than PreviewWorkLimit (characters
// copied, PreviewWorkEstimate) or that is very long is not expanded at all (PreviewTooLarge): no template
// can stall the editor or exhaust memory.
inline constexpr int PreviewValueCount = 50;
inline constexpr qsizetype PreviewLineLimit = 2000;
inline constexpr qsizetype PreviewTotalLimit = 100000;
inline constexpr qsizetype PreviewWorkLimit = 50000000;
extern const QString PreviewCutMark;
extern const QString PreviewTooLarge;
QString ValuePreview(const QString &valueTemplate);
// An upper bound of the characters ExpandValueMarkersTest copies for the template: the size of one value
// times the tags replaced over it and the value lines made of it.
qsizetype PreviewWorkEstimate(const QString &valueTemplate);

#pragma once

#include <QString>
#include <QStringList>

// The modes of the import and export window (Tfrm_IO) without the window: what each shows and offers,
// and the file name "保存为..." proposes.
//
//   1 cleaning group out     2 cleaning group in
//   3 collection rule out    4 collection rule in
//   5 intermediate rule out  6 intermediate rule in
//   7 publishing rule out    8 publishing rule in
//   9 parameter values out  10 parameter values in
namespace IOModes {

enum Mode : int
{
    CleaningExport = 1,
    CleaningImport = 2,
    CjExport = 3,
    CjImport = 4,
    KeyExport = 5,
    KeyImport = 6,
    PostExport = 7,
    PostImport = 8,
    ParameterExport = 9,
    ParameterImport = 10,
};

struct ModeSpec
{
    QString header;         // the instruction in the header panel
    QString buttonCaption;  // btn_IOdo: "关闭" for an export, "导入" for an import
    bool isImport = false;  // the button imports; otherwise it closes
    QString hiddenMenuItem; // "N2" ("打开...") for an export, "N3" ("保存为...") for an import
};

// The mode's spec; nullopt-like empty header for a number outside 1 to 10.
ModeSpec specOf(int mode);
bool isValidMode(int mode);

// The rule kind ("cj", "key", "post") of a rule mode, empty for the others.
QString ruleKindOf(int mode);
// The export and import mode of a rule kind; 0 for another kind.
int exportModeOf(const QString &kind);
int importModeOf(const QString &kind);

// The name "保存为..." proposes for the memo's text: kind word + " - " + the rule's name + ".txt", or
// "未命名" + kind word + ".txt" when the text names no rule. The kind word is "采集规则", "中间规则" or
// "发布规则" for the rule modes and empty for the others. A name is made fit for a file name (no "/", no
// control characters), as the text is outside input.
QString proposedFileName(int mode, const QString &memo);

} // namespace IOModes

/*
 * Turns a mode number of the import and export window into what that window shows and offers, and
 * into the file name it proposes for saving. Two helpers fix the button, the import flag and the
 * hidden menu item for each direction, so a mode adds only its header. Rule kinds map to modes and
 * back here, and nothing is kept between calls.
 */
#include "windows/ruletext/iomodes.h"

#include "engine/rules/regexhelpers.h"
#include "engine/rules/ruletext.h"

namespace IOModes {

namespace {

const QString CloseCaption = QStringLiteral("关闭");
const QString ImportCaption = QStringLiteral("导入");
// Both item names must equal the object names Tfrm_IO gives its actions: setMode compares them,
// and a name matching neither hides nothing.
const QString OpenItem = QStringLiteral("N2");
const QString SaveItem = QStringLiteral("N3");

ModeSpec exportSpec(const QString &header)
{
    return {.header = header, .buttonCaption = CloseCaption, .isImport = false, .hiddenMenuItem = OpenItem};
}

ModeSpec importSpec(const QString &header)
{
    return {.header = header, .buttonCaption = ImportCaption, .isImport = true, .hiddenMenuItem = SaveItem};
}

// The word of the rule kinds in the proposed file names: "采集规则", "中间规则", "发布规则".
QString fileKindWord(int mode)
{
    const QString word = RuleKindWord(ruleKindOf(mode));
    return word.isEmpty() ? QString() : word + QStringLiteral("规则");
}

// A rule name taken from the text as one file name: a "/" would reach into another folder and control
// characters have no place in a name.
QString asFileNamePart(const QString &name)
{
    // Replaces one character by one, so "a/b" becomes "a_b"; a line break inside the name is a
    // control character too.
    QString part = name;
    for (QChar &c : part) {
        if (c == u'/' || c.category() == QChar::Other_Control)
            c = u'_';
    }
    return part;
}

} // namespace

bool isValidMode(int mode)
{
    return mode >= CleaningExport && mode <= ParameterImport;
}

ModeSpec specOf(int mode)
{
    switch (mode) {
    case CleaningExport:
        return exportSpec(QStringLiteral("整理规则数据导出，请复制规则文本或点击“文件”菜单保存规则文件"));
    case CleaningImport:
        return importSpec(QStringLiteral("导入整理规则数据，请粘贴规则文本或点击“文件”菜单打开规则文件"));
    case CjExport:
        return exportSpec(QStringLiteral("采集规则数据导出，请复制规则文本或点击“文件”菜单保存规则文件"));
    case CjImport:
        return importSpec(QStringLiteral("导入采集规则数据，请粘贴规则文本或点击“文件”菜单打开规则文件"));
    case KeyExport:
        return exportSpec(QStringLiteral("中间规则数据导出，请复制规则文本或点击“文件”菜单保存规则文件"));
    case KeyImport:
        return importSpec(QStringLiteral("导入中间规则数据，请粘贴规则文本或点击“文件”菜单打开规则文件"));
    case PostExport:
        return exportSpec(QStringLiteral("发布规则数据导出，请复制规则文本或点击“文件”菜单保存规则文件"));
    case PostImport:
        return importSpec(QStringLiteral("导入发布规则数据，请粘贴规则文本或点击“文件”菜单打开规则文件"));
    case ParameterExport:
        return exportSpec(QStringLiteral("导出参数取值，请复制文本或点击“文件”菜单保存为文件"));
    case ParameterImport:
        return importSpec(QStringLiteral("导入参数取值，请粘贴文本或点击“文件”菜单打开文件"));
    default:
        // An empty hiddenMenuItem leaves both menu items visible, and the empty caption makes
        // setMode fall back to "确定".
        return {};
    }
}

QString ruleKindOf(int mode)
{
    switch (mode) {
    case CjExport:
    case CjImport:
        return QStringLiteral("cj");
    case KeyExport:
    case KeyImport:
        return QStringLiteral("key");
    case PostExport:
    case PostImport:
        return QStringLiteral("post");
    default:
        return {};
    }
}

int exportModeOf(const QString &kind)
{
    const QString k = kind.toLower();
    return k == u"cj" ? CjExport : k == u"key" ? KeyExport : k == u"post" ? PostExport : 0;
}

int importModeOf(const QString &kind)
{
    const int exported = exportModeOf(kind);
    // Relies on each import mode following its export mode: "key" gives 5, then 6. The 0 of an
    // unknown kind must stay 0, as adding one would select CleaningExport.
    return exported ? exported + 1 : 0;
}

QString proposedFileName(int mode, const QString &memo)
{
    const QString word = fileKindWord(mode);
    // The name runs from the label to the next "#", across lines if need be. In mode 3, "#
    // 采集规则名称：a/b #" proposes "采集规则 - a_b.txt".
    const QString name =
        RegexFirst(QStringLiteral("# ") + LiteralToPattern(word) + QStringLiteral("名称：([\\s\\S]*?)#"),
                   memo, false)
            .trimmed();
    if (name.isEmpty())
        return QStringLiteral("未命名") + word + QStringLiteral(".txt");
    return word + QStringLiteral(" - ") + asFileNamePart(name) + QStringLiteral(".txt");
}

} // namespace IOModes

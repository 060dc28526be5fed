/*
 * Supplies the labelled code pages to choose from and checks a number typed in by hand. The list
 * is fixed and ends with an entry that carries UserDefined instead of a code page number. Text
 * typed by the user goes through testUserCodePage, which parses it and asks the CodePage layer
 * whether a converter serves that number.
 */
#include "engine/text/codepagechoices.h"

#include "engine/text/codepage.h"

namespace CodePageChoices {

// Returns a reference to one list, built on the first call and kept until the program ends, so
// callers can hold the reference and entry positions never change during a run.
const QList<CodePageChoice> &all()
{
    // The numbers also appear in the charset table, but the two lists are separate: a page added
    // to one does not show up in the other, and the labels are written differently. Being listed
    // does not promise a converter. Code that takes a number from here must handle UserDefined
    // before passing it on as a code page.
    static const QList<CodePageChoice> choices = {
        {QStringLiteral("UTF-8"), 65001},
        {QStringLiteral("简体中文 (GBK)"), 936},
        {QStringLiteral("简体中文 (GB2312)"), 20936},
        {QStringLiteral("简体中文 (GB18030)"), 54936},
        {QStringLiteral("简体中文 (HZ)"), 52936},
        {QStringLiteral("简体中文 (ISO-2022)"), 50227},
        {QStringLiteral("简体中文 (MAC)"), 10008},
        {QStringLiteral("繁体中文 (BIG5)"), 950},
        {QStringLiteral("繁体中文 (MAC)"), 10002},
        {QStringLiteral("泰语 (WINDOWS)"), 874},
        {QStringLiteral("泰语 (MAC)"), 10021},
        {QStringLiteral("日语 (SHIFT-JIS)"), 932},
        {QStringLiteral("日语 (ISO-2022-JP)"), 50222},
        {QStringLiteral("日语 (EUC-JP)"), 20932},
        {QStringLiteral("日语 (MAC)"), 10001},
        {QStringLiteral("朝鲜语"), 949},
        {QStringLiteral("朝鲜语 WANSUNG"), 20949},
        {QStringLiteral("朝鲜语 (ISO-2022-KR)"), 50225},
        {QStringLiteral("朝鲜语 (EUC-KR)"), 51949},
        {QStringLiteral("朝鲜语 (JOHAB)"), 1361},
        {QStringLiteral("朝鲜语 (MAC)"), 10003},
        {QStringLiteral("俄语 (DOS)"), 866},
        {QStringLiteral("俄语 (WINDOWS)"), 1251},
        {QStringLiteral("俄语 (KOI8-R)"), 20866},
        {QStringLiteral("俄语 (KOI8-U)"), 21866},
        {QStringLiteral("俄语 (ISO-8859-5)"), 28595},
        {QStringLiteral("俄语 (MAC)"), 10007},
        {QStringLiteral("西欧字符 (WINDOWS)"), 1252},
        {QStringLiteral("西欧字符 (ISO-8859-1)"), 28591},
        {QStringLiteral("西欧字符 (MAC)"), 10000},
        {QStringLiteral("西欧字符 (IA5)"), 20105},
        {QStringLiteral("中欧字符 (WINDOWS)"), 1250},
        {QStringLiteral("中欧字符 (ISO-8859-2)"), 28592},
        {QStringLiteral("中欧字符 (MAC)"), 10029},
        {QStringLiteral("拉丁语 3 (ISO-8859-3)"), 28593},
        {QStringLiteral("拉丁语 9 (ISO-8859-15)"), 28605},
        {QStringLiteral("波罗的海字符 (WINDOWS)"), 1257},
        {QStringLiteral("波罗的海字符 (ISO-8859-4)"), 28594},
        {QStringLiteral("阿拉伯字符 (ASMO 708)"), 708},
        {QStringLiteral("阿拉伯字符 (DOS)"), 720},
        {QStringLiteral("阿拉伯字符 (WINDOWS)"), 1256},
        {QStringLiteral("阿拉伯字符 (ISO-8859-6)"), 28596},
        {QStringLiteral("阿拉伯字符 (MAC)"), 10004},
        {QStringLiteral("希腊字符 (DOS)"), 869},
        {QStringLiteral("希腊字符 (WINDOWS)"), 1253},
        {QStringLiteral("希腊字符 (ISO-8859-7)"), 28597},
        {QStringLiteral("希腊字符 (MAC)"), 10006},
        {QStringLiteral("希伯来字符 (DOS)"), 862},
        {QStringLiteral("希伯来字符 (WINDOWS)"), 1255},
        {QStringLiteral("希伯来字符 (ISO-8859-8)"), 28598},
        {QStringLiteral("希伯来字符 (ISO-8859-8-I)"), 38598},
        {QStringLiteral("希伯来字符 (MAC)"), 10005},
        {QStringLiteral("土耳其字符 (WINDOWS)"), 1254},
        {QStringLiteral("土耳其字符 (ISO-8859-9)"), 28599},
        {QStringLiteral("土耳其字符 (MAC)"), 10081},
        {QStringLiteral("爱沙尼亚语 (ISO-8859-13)"), 28603},
        {QStringLiteral("越南字符 (WINDOWS)"), 1258},
        {QStringLiteral("罗马尼亚语 (MAC)"), 10010},
        {QStringLiteral("乌克兰语 (MAC)"), 10017},
        {QStringLiteral("冰岛语 (MAC)"), 10079},
        {QStringLiteral("克罗地亚语 (MAC)"), 10082},
        {QStringLiteral("德语 (IA5)"), 20106},
        {QStringLiteral("瑞典语 (IA5)"), 20107},
        {QStringLiteral("挪威语 (IA5)"), 20108},
        {QStringLiteral("US-ASCII"), 20127},
        {QStringLiteral("T.61"), 20261},
        {QStringLiteral("ISO-6937"), 20269},
        {QStringLiteral("ISCII 梵文"), 57002},
        {QStringLiteral("ISCII 孟加拉语"), 57003},
        {QStringLiteral("ISCII 泰米尔语"), 57004},
        {QStringLiteral("ISCII 泰卢固语"), 57005},
        {QStringLiteral("ISCII 阿萨姆语"), 57006},
        {QStringLiteral("ISCII 奥里雅语"), 57007},
        {QStringLiteral("ISCII 卡纳达语"), 57008},
        {QStringLiteral("ISCII 马拉雅拉姆语"), 57009},
        {QStringLiteral("ISCII 古吉拉特语"), 57010},
        {QStringLiteral("ISCII 旁遮普语"), 57011},
        {QStringLiteral("UTF-7"), 65000},
        {QStringLiteral("UTF-16"), 1200},
        {QStringLiteral("UTF-16 (BIG-ENDIAN)"), 1201},
        {QStringLiteral("用户自定义..."), UserDefined},
    };
    return choices;
}

// The result has three states: no value when the text is not a number, false when it is a number
// without a converter, true when it can be used. So "gbk" gives no value, while " 936 " is trimmed
// and gives true. Test has_value() first, because an optional holding false still counts as set.
std::optional<bool> testUserCodePage(const QString &text)
{
    bool number = false;
    // toInt reads decimal only and also reports failure for empty text and for numbers too large
    // for an int, so these end up as "not a number" too.
    const int codePage = text.trimmed().toInt(&number);
    if (!number)
        return std::nullopt;
    // Zero and negative numbers pass the parse but give false, since converterName tries its name
    // prefixes only for positive pages. Answers are cached there, so testing the same number again
    // is cheap.
    return CodePage::isSupported(codePage);
}

} // namespace CodePageChoices

/*
 * Turns a charset name into a Windows code page number by walking one constant table from the top.
 * The same rows are handed out whole through CharsetTable, so lookups and label lists share one
 * source. Nothing here converts text or checks that a converter exists; CodePage::isSupported
 * answers that for the number found.
 */
#include "engine/text/charset.h"

namespace {

// Names must be lower case, because the lookup compares them exactly. One code page may have
// several names: "utf8" and "utf-8" both give 65001. Close relatives keep separate numbers, so
// "gb2312" gives 20936 and "gbk" 936, and the converter chosen later differs. A second row with a
// name already listed above would never be reached by the lookup.
const CharsetRow charsetRows[] = {
    {65001, u"utf8", u"UTF-8"},
    {65001, u"utf-8", u"UTF-8"},
    {54936, u"gb18030", u"简体中文 (GB18030)"},
    {936, u"gbk", u"简体中文 (GBK)"},
    {20936, u"gb2312", u"简体中文 (GB2312)"},
    {52936, u"hz-gb-2312", u"简体中文 (HZ)"},
    {50227, u"x-cp50227", u"简体中文 (ISO-2022)"},
    {950, u"big5", u"繁体中文 (Big5)"},
    {874, u"windows-874", u"泰语 (Windows)"},
    {932, u"shift_jis", u"日语 (Shift-JIS)"},
    {50222, u"iso-2022-jp", u"日语 (ISO-2022-JP)"},
    {20932, u"euc-jp", u"日语 (EUC-JP)"},
    {949, u"ks_c_5601", u"朝鲜语"},
    {20949, u"x-cp20949", u"朝鲜语 Wansung"},
    {50225, u"iso-2022-kr", u"朝鲜语 (ISO-2022-KR)"},
    {51949, u"euc-kr", u"朝鲜语 (EUC-KR)"},
    {1361, u"johab", u"朝鲜语 (Johab)"},
    {866, u"cp866", u"俄语 (DOS)"},
    {1251, u"windows-1251", u"俄语 (Windows)"},
    {20866, u"koi8-r", u"俄语 (KOI8-R)"},
    {21866, u"koi8-u", u"俄语 (KOI8-U)"},
    {28595, u"iso-8859-5", u"俄语 (ISO-8859-5)"},
    {1252, u"windows-1252", u"西欧字符 (Windows)"},
    {28591, u"iso-8859-1", u"西欧字符 (ISO-8859-1)"},
    {1250, u"windows-1250", u"中欧字符 (Windows)"},
    {28592, u"iso-8859-2", u"中欧字符 (ISO-8859-2)"},
    {28593, u"iso-8859-3", u"拉丁语 3 (ISO-8859-3)"},
    {28605, u"iso-8859-15", u"拉丁语 9 (ISO-8859-15)"},
    {1257, u"windows-1257", u"波罗的海字符 (Windows)"},
    {28594, u"iso-8859-4", u"波罗的海字符 (ISO-8859-4)"},
    {708, u"asmo-708", u"阿拉伯字符 (ASMO 708)"},
    {720, u"dos-720", u"阿拉伯字符 (DOS)"},
    {1256, u"windows-1256", u"阿拉伯字符 (Windows)"},
    {28596, u"iso-8859-6", u"阿拉伯字符 (ISO-8859-6)"},
    {869, u"ibm869", u"希腊字符 (DOS)"},
    {1253, u"windows-1253", u"希腊字符 (Windows)"},
    {28597, u"iso-8859-7", u"希腊字符 (ISO-8859-7)"},
    {862, u"dos-862", u"希伯来字符 (DOS)"},
    {1255, u"windows-1255", u"希伯来字符 (Windows)"},
    {28598, u"iso-8859-8", u"希伯来字符 (ISO-8859-8)"},
    {38598, u"iso-8859-8-i", u"希伯来字符 (ISO-8859-8-I)"},
    {1254, u"windows-1254", u"土耳其字符 (Windows)"},
    {28599, u"iso-8859-9", u"土耳其字符 (ISO-8859-9)"},
    {28603, u"iso-8859-13", u"爱沙尼亚语 (ISO-8859-13)"},
    {1258, u"windows-1258", u"越南字符 (Windows)"},
    {10000, u"macintosh", u"西欧字符 (Mac)"},
    {10001, u"x-mac-japanese", u"日语 (Mac)"},
    {10002, u"x-mac-chinesetrad", u"繁体中文 (Mac)"},
    {10003, u"x-mac-korean", u"朝鲜语 (Mac)"},
    {10004, u"x-mac-arabic", u"阿拉伯字符 (Mac)"},
    {10005, u"x-mac-hebrew", u"希伯来字符 (Mac)"},
    {10006, u"x-mac-greek", u"希腊字符 (Mac)"},
    {10007, u"x-mac-cyrillic", u"俄语 (Mac)"},
    {10008, u"x-mac-chinesesimp", u"简体中文 (Mac)"},
    {10010, u"x-mac-romanian", u"罗马尼亚语 (Mac)"},
    {10017, u"x-mac-ukrainian", u"乌克兰语 (Mac)"},
    {10021, u"x-mac-thai", u"泰语 (Mac)"},
    {10029, u"x-mac-ce", u"中欧字符 (Mac)"},
    {10079, u"x-mac-icelandic", u"冰岛语 (Mac)"},
    {10081, u"x-mac-turkish", u"土耳其字符 (Mac)"},
    {10082, u"x-mac-croatian", u"克罗地亚语 (Mac)"},
    {20105, u"x-ia5", u"西欧字符 (IA5)"},
    {20106, u"x-ia5-german", u"德语 (IA5)"},
    {20107, u"x-ia5-swedish", u"瑞典语 (IA5)"},
    {20108, u"x-ia5-norwegian", u"挪威语 (IA5)"},
    {20127, u"us-ascii", u"US-ASCII"},
    {20261, u"x-cp20261", u"T.61"},
    {20269, u"x-cp20269", u"ISO-6937"},
    {57002, u"x-iscii-de", u"ISCII 梵文"},
    {57003, u"x-iscii-be", u"ISCII 孟加拉语"},
    {57004, u"x-iscii-ta", u"ISCII 泰米尔语"},
    {57005, u"x-iscii-te", u"ISCII 泰卢固语"},
    {57006, u"x-iscii-as", u"ISCII 阿萨姆语"},
    {57007, u"x-iscii-or", u"ISCII 奥里雅语"},
    {57008, u"x-iscii-ka", u"ISCII 卡纳达语"},
    {57009, u"x-iscii-ma", u"ISCII 马拉雅拉姆语"},
    {57010, u"x-iscii-gu", u"ISCII 古吉拉特语"},
    {57011, u"x-iscii-pa", u"ISCII 旁遮普语"},
    {65000, u"utf-7", u"UTF-7"},
    {1200, u"utf-16", u"UTF-16"},
    {1201, u"utf-16be", u"UTF-16 (Big-Endian)"},
};

} // namespace

// The span only points at the constant array, which lives as long as the program, so callers may
// keep it without copying the rows.
std::span<const CharsetRow> CharsetTable()
{
    return charsetRows;
}

// The result 0 is free to mean "not found" because no row uses it as a code page. For example,
// "big5" gives 950, but "Big5" gives 0, since case is not folded here.
int CodePageOfCharset(const QString &name)
{
    if (name.isEmpty())
        return 0;
    // A linear scan is enough for a table this small, and it is what makes row order count. The
    // whole name must match: "iso-8859-8-i" passes over the "iso-8859-8" row and gives 38598, not
    // 28598.
    for (const CharsetRow &row : charsetRows) {
        if (QStringView(row.name) == name) // the row names are stored in lower case
            return row.codePage;
    }
    return 0;
}

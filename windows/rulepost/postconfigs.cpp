/*
 * Converts between the texts a publishing rule stores and the values its editor shows, and
 * supplies the language lists of the translation services. The configs and TransLang texts each
 * have a reader and a writer; WritePostConfigs starts from the stored text, while WriteTransLang
 * builds its object anew. The language lists are built once and shared by all callers. Two small
 * functions at the end handle the text of single fields.
 */
#include "windows/rulepost/postconfigs.h"

#include "engine/data/grouptree.h"
#include "engine/data/loaders.h"
#include "engine/text/json.h"
#include "engine/text/text.h"

#include <QRegularExpression>

namespace {

Json templateConfigs()
{
    Json configs;
    JsonText::parseObject(defaultConfigs(QStringLiteral("post")), &configs);
    return configs;
}

// The part common to Google's source and target lists. Chinese is missing here on purpose: google
// adds it at a different place in each list, and with different variants.
QList<LanguageEntry> googleLanguages()
{
    static const char16_t *const pairs[][2] = {
        {u"英语", u"en"},         {u"阿尔巴尼亚语", u"sq"},
        {u"阿拉伯语", u"ar"},     {u"阿塞拜疆语", u"az"},
        {u"爱尔兰语", u"ga"},     {u"爱沙尼亚语", u"et"},
        {u"巴斯克语", u"eu"},     {u"白俄罗斯语", u"be"},
        {u"保加利亚语", u"bg"},   {u"冰岛语", u"is"},
        {u"波兰语", u"pl"},       {u"波斯尼亚语", u"bs"},
        {u"波斯语", u"fa"},       {u"布尔语(南非荷兰语)", u"af"},
        {u"丹麦语", u"da"},       {u"德语", u"de"},
        {u"俄语", u"ru"},         {u"法语", u"fr"},
        {u"菲律宾语", u"tl"},     {u"芬兰语", u"fi"},
        {u"高棉语", u"km"},       {u"格鲁吉亚语", u"ka"},
        {u"古吉拉特语", u"gu"},   {u"海地克里奥尔语", u"ht"},
        {u"韩语", u"ko"},         {u"豪萨语", u"ha"},
        {u"荷兰语", u"nl"},       {u"加利西亚语", u"gl"},
        {u"加泰罗尼亚语", u"ca"}, {u"捷克语", u"cs"},
        {u"卡纳达语", u"kn"},     {u"克罗地亚语", u"hr"},
        {u"拉丁语", u"la"},       {u"拉脱维亚语", u"lv"},
        {u"老挝语", u"lo"},       {u"立陶宛语", u"lt"},
        {u"罗马尼亚语", u"ro"},   {u"马耳他语", u"mt"},
        {u"马拉地语", u"mr"},     {u"马来语", u"ms"},
        {u"马其顿语", u"mk"},     {u"毛利语", u"mi"},
        {u"蒙古语", u"mn"},       {u"孟加拉语", u"bn"},
        {u"苗语", u"hmn"},        {u"南非祖鲁语", u"zu"},
        {u"尼泊尔语", u"ne"},     {u"挪威语", u"no"},
        {u"旁遮普语", u"pa"},     {u"葡萄牙语", u"pt"},
        {u"日语", u"ja"},         {u"瑞典语", u"sv"},
        {u"塞尔维亚语", u"sr"},   {u"世界语", u"eo"},
        {u"斯洛伐克语", u"sk"},   {u"斯洛文尼亚语", u"sl"},
        {u"斯瓦希里语", u"sw"},   {u"宿务语", u"ceb"},
        {u"索马里语", u"so"},     {u"泰卢固语", u"te"},
        {u"泰米尔语", u"ta"},     {u"泰语", u"th"},
        {u"土耳其语", u"tr"},     {u"威尔士语", u"cy"},
        {u"乌尔都语", u"ur"},     {u"乌克兰语", u"uk"},
        {u"希伯来语", u"iw"},     {u"希腊语", u"el"},
        {u"西班牙语", u"es"},     {u"匈牙利语", u"hu"},
        {u"亚美尼亚语", u"hy"},   {u"伊博语", u"ig"},
        {u"意大利语", u"it"},     {u"意第绪语", u"yi"},
        {u"印地语", u"hi"},       {u"印尼语", u"id"},
        {u"印尼爪哇语", u"jw"},   {u"约鲁巴语", u"yo"},
        {u"越南语", u"vi"},
    };
    QList<LanguageEntry> languages;
    for (const auto &pair : pairs)
        languages.append({QString::fromUtf16(pair[0]), QString::fromUtf16(pair[1])});
    return languages;
}

LanguageEntry entry(const char16_t *caption, const char16_t *code)
{
    return {QString::fromUtf16(caption), QString::fromUtf16(code)};
}

// The source list has simplified Chinese right after the empty entry; the target list has
// simplified and traditional Chinese at its end. The empty entry must stay first, because the page
// selects index 0 to mean that no language is chosen.
TranslationLanguages google()
{
    const LanguageEntry none;
    TranslationLanguages lists;
    lists.source = QList<LanguageEntry>{none, entry(u"中文(简体)", u"zh-CN")} + googleLanguages();
    lists.target = QList<LanguageEntry>{none} + googleLanguages() +
                   QList<LanguageEntry>{entry(u"中文(简体)", u"zh-CN"), entry(u"中文(繁体)", u"zh-TW")};
    return lists;
}

// The codes belong to this service: Korean is "kr" and Spanish "sp" here, but "ko" and "es" in the
// Google list. A code stored for one service may therefore be absent from another's list.
TranslationLanguages youdao()
{
    const QList<LanguageEntry> foreign = {entry(u"英语", u"en"), entry(u"日语", u"ja"),
                                          entry(u"韩语", u"kr"), entry(u"法语", u"fr"),
                                          entry(u"俄语", u"ru"), entry(u"西班牙语", u"sp")};
    const LanguageEntry chinese = entry(u"中文", u"zh-CN");
    return {QList<LanguageEntry>{LanguageEntry(), chinese} + foreign,
            QList<LanguageEntry>{LanguageEntry()} + foreign + QList<LanguageEntry>{chinese}};
}

// The two scripts stand in opposite order in the two lists, so the first real source and the first
// real target form a conversion, simplified to traditional.
TranslationLanguages local()
{
    const LanguageEntry simplified = entry(u"中文(简体)", u"zh-CN");
    const LanguageEntry traditional = entry(u"中文(繁体)", u"zh-TW");
    return {{LanguageEntry(), simplified, traditional}, {LanguageEntry(), traditional, simplified}};
}

} // namespace

// ymupdir matters only while configs is empty. Once there is any text, the sub-path comes from the
// object, and a text that does not parse leaves an empty path and three false flags.
PostConfigs ReadPostConfigs(const QString &configs, int ymupdir)
{
    PostConfigs values;
    if (configs.isEmpty()) {
        values.filesubpath = SubFolderTemplate(ymupdir);
        return values;
    }
    Json object;
    if (!JsonText::parseObject(configs, &object))
        return values;
    values.filesubpath = JsonText::readText(object, "filesubpath");
    values.syncookies = JsonText::readBool(object, "syncookies");
    values.useftps = JsonText::readBool(object, "useftps");
    values.usesftp = JsonText::readBool(object, "usesftp");
    return values;
}

QString WritePostConfigs(const QString &stored, const PostConfigs &values)
{
    Json configs;
    // The template replaces whatever a failed parse left in configs. When the parse succeeds, the
    // four assignments below change the stored object itself, which is how its other members
    // survive.
    if (stored.isEmpty() || !JsonText::parseObject(stored, &configs))
        configs = templateConfigs();
    // Trimming happens only on the way out: " a/b " is stored as "a/b".
    configs["filesubpath"] = values.filesubpath.trimmed().toStdString();
    configs["syncookies"] = values.syncookies;
    configs["useftps"] = values.useftps;
    configs["usesftp"] = values.usesftp;
    return JsonText::write(configs);
}

// The static array is built at the first call and lives until the program ends, so the pointers
// stay valid and callers must not delete them. The transmod is not the array index: 3 gives
// lists[2], and 2 gives nullptr.
const TranslationLanguages *LanguagesOfService(int transmod)
{
    static const TranslationLanguages lists[] = {google(), youdao(), local()};
    switch (transmod) {
    case 0:
        return &lists[0];
    case 1:
        return &lists[1];
    case 3:
        return &lists[2];
    default:
        return nullptr;
    }
}

// nullopt means that the text could not be read, which differs from a choice with two empty codes;
// trans_init handles both by leaving the target box disabled.
std::optional<TransChoice> ReadTransLang(const QString &text)
{
    Json object;
    if (!JsonText::parseObject(text, &object))
        return std::nullopt;
    return TransChoice{JsonText::readText(object, "slang"), JsonText::readText(object, "dlang")};
}

// Only the two codes come from the caller, and items is written empty every time. Other members of
// an earlier TransLang text are not carried over.
QString WriteTransLang(const TransChoice &choice)
{
    Json object = Json::object();
    object["slang"] = choice.slang.toStdString();
    object["dlang"] = choice.dlang.toStdString();
    object["items"] = "";
    return JsonText::write(object);
}

QString TidiedFtpServer(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^(?:ftps?|sftp|https?)://"),
                                           QRegularExpression::CaseInsensitiveOption);
    return QString(text).remove(scheme);
}

// This list differs from the one for grid names in postparams.cpp: it includes @, while that one
// has the backslash and the comma instead. RefusedPostNameMessage lists the same characters and
// must change together with it.
bool IsRefusedPostName(const QString &text)
{
    return ContainsKeyword(text, QStringLiteral("< > = / @ % '"));
}

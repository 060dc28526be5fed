/*
 * Maps small stored numbers to present values: code pages, language pairs and sub-folder settings.
 * The functions share no state and may be called in any order. Those that give languages all build
 * their text through LanguagePairText, so the result keeps one shape even where a number has no
 * meaning.
 */
#include "engine/rules/legacyvalues.h"

#include "engine/data/loaders.h"
#include "engine/text/json.h"

int LegacyCharsetCodePage(int charset)
{
    switch (charset) {
    case 1:
        return 65001;
    case 2:
        return 936;
    default:
        return 0;
    }
}

int LegacyPostCodePage(int codepage)
{
    // 0, 3 and 2 must be taken out before the range test below, which would otherwise turn 2 or 3
    // into 65001.
    if (codepage == 0 || codepage == 3)
        return 936;
    if (codepage == 2)
        return 950;
    if (codepage >= 1 && codepage <= 9)
        return 65001;
    return 0;
}

bool LegacyCodePageConverts(int codepage)
{
    return codepage == 8 || codepage == 9;
}

QString LegacyCodePageConversion(int codepage)
{
    // Any number but 8 lands on the second pair, 0 included, so LegacyCodePageConverts has to be
    // asked first.
    return codepage == 8 ? LanguagePairText(QStringLiteral("zh-CN"), QStringLiteral("zh-TW"))
                         : LanguagePairText(QStringLiteral("zh-TW"), QStringLiteral("zh-CN"));
}

QString LanguagePairText(const QString &source, const QString &target)
{
    Json pair = Json::object();
    pair["slang"] = JsonText::key(source);
    pair["dlang"] = JsonText::key(target);
    return JsonText::write(pair);
}

QString LegacyLocalConversionPair(int l)
{
    switch (l) {
    case 1:
        return LanguagePairText(QStringLiteral("zh-CN"), QStringLiteral("zh-TW"));
    case 2:
        return LanguagePairText(QStringLiteral("zh-TW"), QStringLiteral("zh-CN"));
    default:
        return LanguagePairText(QString(), QString());
    }
}

QString LegacyWebTranslationPair(int l)
{
    // 4 and 5 have no pair here and give two empty languages, like any other unlisted number.
    switch (l) {
    case 1:
        return LanguagePairText(QStringLiteral("zh-CN"), QStringLiteral("en"));
    case 2:
        return LanguagePairText(QStringLiteral("en"), QStringLiteral("zh-CN"));
    case 3:
        return LanguagePairText(QStringLiteral("en"), QStringLiteral("zh-TW"));
    case 6:
        return LanguagePairText(QStringLiteral("zh-CN"), QStringLiteral("ja"));
    case 7:
        return LanguagePairText(QStringLiteral("ja"), QStringLiteral("zh-CN"));
    default:
        return LanguagePairText(QString(), QString());
    }
}

QString LegacySubFolderConfigs(int mode)
{
    Json configs = Json::object();
    configs["filesubpath"] = JsonText::key(SubFolderTemplate(mode));
    return JsonText::write(configs);
}

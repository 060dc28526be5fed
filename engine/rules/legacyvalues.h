#pragma once

#include <QString>

// The previous generation (OV2) kept a few settings of its rules and plans as small numbers. Its rule texts
// and its settings database are both read through these conversions into the present columns.

// rule_c.charset: 1 UTF-8, 2 GBK, anything else "detect" (0).
int LegacyCharsetCodePage(int charset);
// rule_post.codepage: 0 and 3 GBK (936), 2 Big5 (950), 1 and 4 to 9 UTF-8 (65001), anything else 0. Values 8
// and 9 also meant the local simplified/traditional conversion (LegacyCodePageConversion).
int LegacyPostCodePage(int codepage);
bool LegacyCodePageConverts(int codepage);
// The translang JSON ({"slang":…,"dlang":…}) that code page 8 or 9 stood for.
QString LegacyCodePageConversion(int codepage);
// The translang JSON that the old language number L stood for: with the local conversion (a translation
// mode other than 0 and 1), or with a web translation (mode 0 or 1). Numbers without a meaning give both
// languages empty.
QString LegacyLocalConversionPair(int l);
QString LegacyWebTranslationPair(int l);
// The translang JSON of a language pair: exactly the two string members "slang" and "dlang".
QString LanguagePairText(const QString &source, const QString &target);

// The configs JSON that the old sub-folder number (plan.ymdir, rule_post.ymupdir) stands for: one member
// "filesubpath" with the time template of SubFolderTemplate, empty for numbers without one.
QString LegacySubFolderConfigs(int mode);

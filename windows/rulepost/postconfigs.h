#pragma once

#include <QList>
#include <QString>

#include <optional>

// The parts of a publishing rule the editor keeps outside plain columns, and the small text rules of its
// fields. JSON is written compact with non-ASCII characters unescaped.

// The members of configs the editor edits.
struct PostConfigs
{
    QString filesubpath;
    bool syncookies = false;
    bool useftps = false;
    bool usesftp = false;
};

// What the editor shows for a row: an empty configs shows the sub-path of the older column ymupdir; an
// object its members; anything else nothing (cleared values).
PostConfigs ReadPostConfigs(const QString &configs, int ymupdir);
// The configs text to store: the stored object with the four members set (other members stay, in their
// place), or the template when the stored text is empty or no object. The sub-path is stored trimmed.
QString WritePostConfigs(const QString &stored, const PostConfigs &values);

// The languages of one translation service's two lists: caption and stored code, the empty entry first.
struct LanguageEntry
{
    QString caption;
    QString code;
};
struct TranslationLanguages
{
    QList<LanguageEntry> source;
    QList<LanguageEntry> target;
};
// By the stored transmod: "0" Google, "1" Youdao, "3" the local conversion; nullptr for another value.
const TranslationLanguages *LanguagesOfService(int transmod);
// The three services in the order of their panels (Google, Youdao, local) with their transmod values.
inline constexpr int TranslationServices[] = {0, 1, 3};

// The source and target codes of TransLang; nullopt when the text is no JSON object.
struct TransChoice
{
    QString slang;
    QString dlang;
};
std::optional<TransChoice> ReadTransLang(const QString &text);
// {"slang":...,"dlang":...,"items":""}: the template with the two codes.
QString WriteTransLang(const TransChoice &choice);

// The FTP server text with one leading scheme removed (ftp, ftps, sftp, http, https, any case), as the
// field keeps only the host: "SFTP://h" gives "h", "h/ftp://x" stays.
QString TidiedFtpServer(const QString &text);

// Whether a parameter-name field's text is refused ("< > = / @ % '"), and the message for it.
bool IsRefusedPostName(const QString &text);
inline const QString RefusedPostNameMessage = QStringLiteral("名称不能含有“< > = / @ % ' ”等符号");

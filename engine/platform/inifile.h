#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The INI file Orvinta.ini (and any other INI file): sections and keys are found without regard to case,
// values are trimmed. Writing keeps the file's other lines, sections and keys in their order, including
// comments and lines it cannot read. A file with a byte-order mark is read in that encoding, one that is not
// valid UTF-8 as GBK; the file is written as UTF-8. Each write goes to disk at once (the updater shares the
// file), after reading the file again so that keys the other program wrote meanwhile are kept.
class IniFile
{
public:
    explicit IniFile(QString path);

    QString path() const { return m_path; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    int readInteger(const QString &section, const QString &key, int defaultValue = 0) const;
    bool readBool(const QString &section, const QString &key, bool defaultValue = false) const;
    // Date and time in the form writeDateTime stores; an unreadable value gives defaultValue.
    QDateTime readDateTime(const QString &section, const QString &key,
                           const QDateTime &defaultValue = {}) const;

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    // Each returns false when the file could not be written.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    bool writeDateTime(const QString &section, const QString &key, const QDateTime &value);
    bool deleteKey(const QString &section, const QString &key);
    bool eraseSection(const QString &section);

    // Decodes the bytes of an INI file (byte-order mark, else UTF-8, else GBK).
    static QString decodeText(const QByteArray &bytes);

private:
    struct Line
    {
        QString text;  // the line as it stands in the file
        QString key;   // empty for lines that are not "key=value"
        QString value; // trimmed
    };
    struct Section
    {
        QString name; // empty for the lines before the first section
        QList<Line> lines;
    };

    void load();
    bool save() const;
    const Line *findLine(const QString &section, const QString &key) const;
    Section *findSection(const QString &section);
    const Section *findSection(const QString &section) const;

    QString m_path;
    QString m_lineBreak = QStringLiteral("\n");
    QList<Section> m_sections;
};

// Section and key names of Orvinta.ini.
namespace OvIni {
inline const QString Product = QStringLiteral("product");
inline const QString ProductType = QStringLiteral("type");         // the program word "ov3base"
inline const QString ProductSoftName = QStringLiteral("softname"); // file name of the main program
inline const QString ProductVer = QStringLiteral("ver");           // product version number
inline const QString ProductSite = QStringLiteral("site"); // the product web site (help items, about box)
inline const QString ProductUpdateUrl = QStringLiteral("updateurl"); // the update server, https:// only
inline const QString ProductUpdateKey = QStringLiteral("updatekey"); // Base64 Ed25519 key signing updates

inline const QString Show = QStringLiteral("show");
inline const QString ShowTop = QStringLiteral("Top");
inline const QString ShowLeft = QStringLiteral("Left");
inline const QString ShowWidth = QStringLiteral("Width");
inline const QString ShowHeight = QStringLiteral("height");

inline const QString Base = QStringLiteral("base");
inline const QString BaseDataFont = QStringLiteral("datafont"); // default "宋体"
inline const QString BaseAccErr = QStringLiteral("accerr");
inline const QString BaseReboot = QStringLiteral("reboot");
inline const QString BaseInflateLimit = QStringLiteral("inflatelimit"); // MiB; 0 or missing: 64
inline const QString BaseCurPlanId = QStringLiteral("curplanid");

inline const QString PlanDay = QStringLiteral("planday");
inline QString planDayCountKey(const QString &planId)
{
    return QStringLiteral("plan") + planId;
}
inline QString planDayTimeKey(const QString &planId)
{
    return QStringLiteral("plantime") + planId;
}

// Resource limits of one regular-expression match; a missing, zero or negative value keeps the default.
inline const QString Regex = QStringLiteral("regex");
inline const QString RegexMatchLimit = QStringLiteral("matchlimit");
inline const QString RegexDepthLimit = QStringLiteral("depthlimit");
inline const QString RegexHeapLimitKiB = QStringLiteral("heaplimitkb");

inline const QString ProgramWord = QStringLiteral("ov3base");
inline const QString DefaultDataFont = QStringLiteral("宋体");
} // namespace OvIni

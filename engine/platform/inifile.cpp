/*
 * Keeps an INI file in memory as sections of lines, each line holding its raw text beside the key
 * and value parsed from it. Reads search the parsed parts as the last load() left them, so another
 * program's change shows only after the next write or delete here. A change runs load() again,
 * edits the list and calls save(), which writes the raw texts back. The list begins with a
 * nameless section for the lines before the first header.
 */
#include "engine/platform/inifile.h"

#include "engine/text/codepage.h"
#include "engine/text/text.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {
const QString DateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A line "[name]" names a section; blanks around it and anything after the "]" (a comment) are ignored.
bool parseSectionHeader(const QString &line, QString *name)
{
    const QString trimmed = line.trimmed();
    // The text must start with "[", so a "]" sits at 1 or later and close - 1 is never negative.
    const qsizetype close = trimmed.indexOf(u']');
    if (!trimmed.startsWith(u'[') || close < 0)
        return false;
    *name = trimmed.mid(1, close - 1).trimmed();
    return true;
}

// A value wrapped in a pair of matching quotes is read without them, as Windows INI readers do.
QString unquoted(const QString &value)
{
    // The size test keeps a lone quote from counting as its own pair.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}
} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path))
{
    load();
}

QString IniFile::decodeText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        return decoder.decode(bytes.mid(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(QStringDecoder::Utf16BE);
        return decoder.decode(bytes.mid(2));
    }
    // UTF-8 is tried before GBK because GBK text is rarely valid UTF-8, while UTF-8 bytes often
    // decode as GBK into wrong characters.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return CodePage::decode(bytes, CodePage::Ansi, false);
}

void IniFile::load()
{
    m_sections.clear();
    // Added before the file is opened, so first() and last() have an element even when opening
    // fails; reads then give their defaults.
    m_sections.append(Section{});
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = decodeText(file.readAll());
    // One CRLF anywhere makes save() end every line with CRLF.
    m_lineBreak = text.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lines = SplitLines(text);
    // save() ends each line with a break, so keeping the empty piece after the last break would
    // add a blank line at every write.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString &raw : std::as_const(lines)) {
        QString name;
        if (parseSectionHeader(raw, &name)) {
            m_sections.append(Section{name, {}});
            continue;
        }
        Line line{raw, {}, {}};
        const QString trimmed = raw.trimmed();
        const qsizetype eq = raw.indexOf(u'=');
        // The first "=" divides the line: "a = 'b=c'" gives key a and value b=c. A line that
        // starts with "=" has no key.
        if (eq > 0 && !trimmed.startsWith(u';') && !trimmed.startsWith(u'#')) {
            line.key = raw.left(eq).trimmed();
            line.value = unquoted(raw.mid(eq + 1).trimmed());
        }
        m_sections.last().lines.append(line);
    }
}

bool IniFile::save() const
{
    QString text;
    for (const Section &section : m_sections) {
        // A "[]" header has an empty name too; comparing addresses leaves out only the leading
        // section and keeps that header.
        if (!section.name.isEmpty() || &section != &m_sections.first())
            text += u'[' + section.name + u']' + m_lineBreak;
        for (const Line &line : section.lines)
            text += line.text + m_lineBreak;
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result needs no test: after a failed write commit() returns false and the old file stays
    // in place.
    file.write(text.toUtf8());
    return file.commit();
}

const IniFile::Section *IniFile::findSection(const QString &section) const
{
    for (const Section &s : m_sections)
        if (!s.name.isEmpty() && sameName(s.name, section))
            return &s;
    return nullptr;
}

IniFile::Section *IniFile::findSection(const QString &section)
{
    return const_cast<Section *>(std::as_const(*this).findSection(section));
}

const IniFile::Line *IniFile::findLine(const QString &section, const QString &key) const
{
    if (const Section *s = findSection(section))
        for (const Line &line : s->lines)
            if (!line.key.isEmpty() && sameName(line.key, key))
                return &line;
    return nullptr;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Line *line = findLine(section, key);
    return line ? line->value : defaultValue;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    bool ok = false;
    const QString text = readString(section, key);
    // "0x1F" gives 31 and "010" gives 10; "12px" or an empty text leaves ok false.
    const int value = text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive) ? text.mid(2).toInt(&ok, 16)
                                                                                 : text.toInt(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QDateTime IniFile::readDateTime(const QString &section, const QString &key,
                                const QDateTime &defaultValue) const
{
    const QDateTime value = QDateTime::fromString(readString(section, key), DateTimeFormat);
    return value.isValid() ? value : defaultValue;
}

bool IniFile::sectionExists(const QString &section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return findLine(section, key) != nullptr;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section &s : m_sections)
        if (!s.name.isEmpty())
            names.append(s.name);
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    if (const Section *s = findSection(section))
        for (const Line &line : s->lines)
            if (!line.key.isEmpty())
                names.append(line.key);
    return names;
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    load();
    // Values are one line each; a line break would start a new key.
    const QString clean = SplitLines(value, Qt::SkipEmptyParts).join(u' ').trimmed();
    Section *s = findSection(section);
    if (!s) {
        // Sets the new section off with a blank line unless one is already there.
        if (!m_sections.last().lines.isEmpty() && !m_sections.last().lines.last().text.trimmed().isEmpty())
            m_sections.last().lines.append(Line{});
        m_sections.append(Section{section, {}});
        // Taken after the append, which may move the list's elements.
        s = &m_sections.last();
    }
    for (Line &line : s->lines) {
        if (!line.key.isEmpty() && sameName(line.key, key)) {
            line.text = line.key + u'=' + clean;
            line.value = clean;
            return save();
        }
    }
    // After the section's last non-blank line, so the blank line before the next section stays where it is.
    qsizetype at = s->lines.size();
    // With "a=1" and one blank line, at goes from 2 to 1 and the new key lands between them; a
    // section of blank lines only gives 0.
    while (at > 0 && s->lines.at(at - 1).text.trimmed().isEmpty())
        --at;
    s->lines.insert(at, Line{key + u'=' + clean, key, clean});
    return save();
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::writeDateTime(const QString &section, const QString &key, const QDateTime &value)
{
    return writeString(section, key, value.toString(DateTimeFormat));
}

bool IniFile::deleteKey(const QString &section, const QString &key)
{
    load();
    Section *s = findSection(section);
    if (!s)
        return true;
    const qsizetype before = s->lines.size();
    // Removes every repeat of the key in this section, so no second value surfaces afterwards;
    // without a match the file is not written.
    s->lines.removeIf([&](const Line &line) { return !line.key.isEmpty() && sameName(line.key, key); });
    return s->lines.size() == before || save();
}

bool IniFile::eraseSection(const QString &section)
{
    load();
    const qsizetype before = m_sections.size();
    // Takes all sections of that name, where a lookup stops at the first. The nameless one stays,
    // as save() relies on it being first.
    m_sections.removeIf([&](const Section &s) { return !s.name.isEmpty() && sameName(s.name, section); });
    return m_sections.size() == before || save();
}

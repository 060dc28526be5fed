#include "engine/net/chineseconv.h"

#include "engine/platform/worklog.h"

#include <QFileInfo>
#include <QList>

#include <Config.hpp>
#include <Converter.hpp>
#include <nlohmann/json.hpp>

#include <exception>
#include <string>

namespace {

// One character table and the converter loaded from it. The converter is kept for the whole run: loading
// a table takes milliseconds, converting a paragraph microseconds.
struct CharacterTable
{
    const char *file;
    QString loadedFrom;
    opencc::ConverterPtr converter;
};

CharacterTable toTraditional{"STCharacters.ocd2", {}, {}};
CharacterTable toSimplified{"TSCharacters.ocd2", {}, {}};

QString &folderOverride()
{
    static QString folder;
    return folder;
}

// A configuration of our own that names the one table, by its full path so that no file of that name in
// the working folder is picked up instead. Segmentation by the same table only ever cuts single characters.
std::string configFor(const QString &path)
{
    const nlohmann::json dict = {{"type", "ocd2"}, {"file", path.toStdString()}};
    const nlohmann::json config = {{"name", "character table"},
                                   {"segmentation", {{"type", "mmseg"}, {"dict", dict}}},
                                   {"conversion_chain", nlohmann::json::array({{{"dict", dict}}})}};
    return config.dump();
}

opencc::ConverterPtr converterOf(CharacterTable &table)
{
    const QString folder = ChineseTableFolder();
    if (table.converter && table.loadedFrom == folder)
        return table.converter;
    table.converter.reset();
    table.loadedFrom = folder;
    const QString path = folder + QLatin1StringView(table.file);
    if (!QFileInfo(path).isFile()) {
        AddWorkLog(WorkView::Info, QStringLiteral("错误：简繁转换数据文件缺失：") + path, LogColour::Red);
        return {};
    }
    try {
        table.converter = opencc::Config().NewFromString(configFor(path), folder.toStdString());
    } catch (const std::exception &) {
        AddWorkLog(WorkView::Info, QStringLiteral("错误：简繁转换数据文件无法读取：") + path, LogColour::Red);
    }
    return table.converter;
}

bool isAsciiUnit(QChar c)
{
    return c.unicode() < 0x80;
}

// The code points of the text that a table may change (everything but ASCII and lone surrogates), with
// where each stands in the text.
struct Picked
{
    QString characters;
    QList<qsizetype> positions;
};

Picked pickConvertible(const QString &text)
{
    Picked picked;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (isAsciiUnit(c))
            continue;
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            picked.positions.append(i);
            picked.characters += c;
            picked.characters += text.at(++i);
        } else if (!c.isSurrogate()) {
            picked.positions.append(i);
            picked.characters += c;
        }
    }
    return picked;
}

QList<uint> convertCodePoints(const opencc::Converter &converter, const QString &characters)
{
    return QString::fromStdString(converter.Convert(characters.toStdString())).toUcs4();
}

// Each character alone: the slow way, for the day a table maps one character to several and the
// character-for-character alignment of a whole conversion cannot be trusted.
QList<uint> convertEachAlone(const opencc::Converter &converter, const QList<uint> &codePoints)
{
    QList<uint> converted;
    converted.reserve(codePoints.size());
    for (const uint codePoint : codePoints) {
        const char32_t one[] = {char32_t(codePoint)};
        const QList<uint> result = convertCodePoints(converter, QString::fromUcs4(one, 1));
        converted.append(result.size() == 1 ? result.first() : codePoint);
    }
    return converted;
}

QString convertWith(CharacterTable &table, const QString &text, bool *ok)
{
    const opencc::ConverterPtr converter = converterOf(table);
    if (ok)
        *ok = bool(converter);
    if (!converter)
        return text;
    const Picked picked = pickConvertible(text);
    if (picked.positions.isEmpty())
        return text;
    const QList<uint> original = picked.characters.toUcs4();
    QList<uint> converted;
    try {
        converted = convertCodePoints(*converter, picked.characters);
        if (converted.size() != original.size())
            converted = convertEachAlone(*converter, original);
    } catch (const std::exception &) {
        if (ok)
            *ok = false;
        return text;
    }
    QString result = text;
    for (qsizetype k = 0; k < original.size(); ++k) {
        const char32_t to = converted.at(k);
        if (QChar::requiresSurrogates(to) != QChar::requiresSurrogates(original.at(k)))
            continue; // the result keeps the text's length
        const qsizetype at = picked.positions.at(k);
        if (QChar::requiresSurrogates(to)) {
            result[at] = QChar(QChar::highSurrogate(to));
            result[at + 1] = QChar(QChar::lowSurrogate(to));
        } else {
            result[at] = QChar(char16_t(to));
        }
    }
    return result;
}

} // namespace

QString ToTraditional(const QString &text, bool *ok)
{
    return convertWith(toTraditional, text, ok);
}

QString ToSimplified(const QString &text, bool *ok)
{
    return convertWith(toSimplified, text, ok);
}

QString ChineseTableFolder()
{
    QString folder = folderOverride().isEmpty() ? QStringLiteral(OV_OPENCC_DATA_DIR) : folderOverride();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

void SetChineseTableFolder(const QString &folder)
{
    folderOverride() = folder;
}

/*
 * Parses, writes and loosely reads JSON documents. Text is scanned for its nesting depth before
 * the parser sees it, and the parser runs with exceptions off, so bad input comes back as false.
 * The read functions fetch their value through member and convert it by its actual type.
 */
#include "engine/text/json.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace JsonText {

// One pass over the bytes without parsing. The UTF-8 bytes of non-ASCII characters are 0x80 or
// above, so none is mistaken for a quote or bracket.
bool withinNestingLimit(const QByteArray &utf8)
{
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        if (inString) {
            // An escape takes the next byte with it, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MaxNesting)
                return false;
        } else if (c == ']' || c == '}') {
            // Stray closers can take depth below zero; the parser stops at the first of them, so
            // the count only matters up to there.
            --depth;
        }
    }
    return true;
}

bool parse(const QString &text, Json *out)
{
    *out = Json();
    if (text.trimmed().isEmpty())
        return false;
    const QByteArray utf8 = text.toUtf8();
    // A document nested deeper than any configuration is refused before it is read: every walk over a
    // document (copying, writing, freeing) recurses once per level.
    if (!withinNestingLimit(utf8))
        return false;
    Json parsed = Json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (parsed.is_discarded())
        return false;
    *out = std::move(parsed);
    return true;
}

bool parseObject(const QString &text, Json *out)
{
    if (!parse(text, out))
        return false;
    if (out->is_object())
        return true;
    *out = Json();
    return false;
}

bool isValid(const QString &text)
{
    Json ignored;
    return parse(text, &ignored);
}

QString write(const Json &json)
{
    return QString::fromStdString(json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

const Json *member(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    // The pointer reaches into object and must not be kept across inserting or erasing members,
    // which can move the pairs ordered_json keeps in a vector.
    return it == object.end() ? nullptr : &*it;
}

QString readText(const Json &object, const char *key, const QString &fallback)
{
    const Json *value = member(object, key);
    if (!value || value->is_null())
        return fallback;
    if (value->is_string())
        return QString::fromStdString(value->get_ref<const std::string &>());
    if (value->is_boolean())
        return value->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value->is_number_integer())
        return QString::number(value->get<qint64>());
    if (value->is_number())
        return QString::number(value->get<double>());
    // Arrays and objects come back as compact JSON text.
    return write(*value);
}

bool readBool(const Json &object, const char *key, bool fallback)
{
    const Json *value = member(object, key);
    if (!value || value->is_null())
        return fallback;
    if (value->is_boolean())
        return value->get<bool>();
    // Presence decides, not content: "0" and "false" both read as true.
    if (value->is_string())
        return !value->get_ref<const std::string &>().empty();
    if (value->is_number())
        return value->get<double>() != 0;
    return fallback;
}

int readInt(const Json &object, const char *key, int fallback)
{
    const Json *value = member(object, key);
    if (!value || value->is_null())
        return fallback;
    if (value->is_boolean())
        return value->get<bool>() ? 1 : 0;
    if (value->is_number_integer()) {
        // Capped while still unsigned, since 2^63 or more would turn negative as qint64 and clamp
        // to the wrong end.
        const qint64 n = value->is_number_unsigned()
                             ? qint64(std::min<quint64>(value->get<quint64>(), INT_MAX))
                             : value->get<qint64>();
        return int(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    if (value->is_number()) {
        const double d = value->get<double>();
        if (!std::isfinite(d))
            return fallback;
        // Clamped before the cast, which is undefined for values outside int: -2.7 gives -2, 3e9
        // gives 2147483647.
        return int(std::clamp<double>(std::trunc(d), std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max()));
    }
    // Text is all or nothing: " 42 " gives 42, while "4.2" and "3000000000" give the fallback.
    if (value->is_string()) {
        bool ok = false;
        const int n = QString::fromStdString(value->get_ref<const std::string &>()).trimmed().toInt(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}

} // namespace JsonText

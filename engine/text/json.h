#pragma once

#include <nlohmann/json.hpp>

#include <QString>

// JSON of the configuration columns. Member order is meaningful (pages and items are processed in the
// order they are written), so every document is an ordered_json. Output is compact and keeps non-ASCII
// characters as they are; reading never throws: text that is not JSON simply does not parse.
using Json = nlohmann::ordered_json;

namespace JsonText {

// The deepest nesting of arrays and objects a document may have; a deeper one is not JSON to this program.
constexpr int MaxNesting = 200;
// Whether the arrays and objects of a JSON text nest at most MaxNesting levels (strings are skipped).
bool withinNestingLimit(const QByteArray &utf8);

// Parses text; false (and a null document) when it is empty, not JSON, or nested deeper than MaxNesting.
bool parse(const QString &text, Json *out);
// As parse, but only an object counts.
bool parseObject(const QString &text, Json *out);
bool isValid(const QString &text);

// Compact text, non-ASCII unescaped; invalid UTF-8 inside strings is replaced rather than thrown.
QString write(const Json &json);

// Loose reading of one member of an object, as the configuration columns are read: a missing member, a
// null or a document that is not an object gives the fallback. A Boolean read from text is true when the
// text is not empty; a number is true when not 0. An integer read from text counts when the text is
// decimal digits (with an optional sign); a floating value is truncated; true gives 1.
QString readText(const Json &object, const char *key, const QString &fallback = QString());
bool readBool(const Json &object, const char *key, bool fallback = false);
int readInt(const Json &object, const char *key, int fallback = 0);

// The member, or nullptr when absent or when the document is not an object.
const Json *member(const Json &object, const char *key);

inline std::string key(const QString &name)
{
    return name.toStdString();
}
inline QString fromKey(const std::string &name)
{
    return QString::fromStdString(name);
}

} // namespace JsonText

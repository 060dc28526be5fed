#pragma once

#include <QString>

#include <optional>

// Percent-encoding and -decoding of URLs, queries and form values in a code page (Windows numbers, 0 meaning
// UTF-8), HTML character references, "\u" escapes and Base64 of UTF-8 text. Escapes written here use
// lower-case hexadecimal digits. None of these routines throws: an encoder gives what it could produce, a
// decoder the best text it could read.

// Bytes of the text in the code page; "!" to "~" stay except '"', '`', '#', '%', '*', '+', '<', '>', '[',
// '\', ']', '^', '{', '|', '}'; every other byte (a blank, DEL, non-ASCII) becomes an escape.
QString UrlEncodePath(const QString &text, int codePage);
// Form encoding: letters, digits and "!$'()*-.@_" stay, a blank becomes "+", other bytes escapes. *ok is
// false when the code page cannot carry the text (the result is then the lenient encoding).
QString UrlEncodeForm(const QString &text, int codePage, bool *ok = nullptr);
// Percent-encoding of the UTF-8 bytes, for texts a code page cannot carry.
QString UrlEncodeUtf8(const QString &text);

// "%hh" and "+" decoded, the bytes read in the code page; characters above U+00FF in the text take part
// with their bytes in that code page.
QString UrlDecodeText(const QString &text, int codePage);
// The same; a text without escapes that arrived as bytes mis-read in the ANSI code page is read again in
// the given one (file names from response headers).
QString UrlDecodeCodePage(const QString &text, int codePage);

// A request URL made safe to send: the part before "?" is path-encoded unless it is encoded already, the
// query is encoded by EncodeQueryForCodePage.
QString EncodeUrlForCodePage(const QString &url, int codePage);
// A query or POST body: each name and value that is not encoded already is form-encoded in the code page.
QString EncodeQueryForCodePage(const QString &query, int codePage);

// Numeric and named HTML character references decoded. Surrogate pairs written as two references are
// joined; a lone surrogate, 0 and values above U+10FFFF become U+FFFD.
QString DecodeHtmlEntities(const QString &text);
// The named references of HTML 4 decoded ("&nbsp;" as a plain blank).
QString FixAmpEntity(const QString &text);
// "\u" followed by four hexadecimal digits replaced by the character, pairs joined as above.
QString DecodeUnicodeEscapes(const QString &text);
// "%u" escapes, "\u" escapes and HTML references decoded.
QString DecodePercentU(const QString &text);

// Base64 of the UTF-8 bytes in lines of 76 characters joined by CR LF.
QString Base64EncodeUtf8(const QString &text);
// Lenient: line breaks removed, other characters outside the alphabet skipped, invalid UTF-8 as U+FFFD.
QString Base64DecodeUtf8(const QString &text);
// Strict, for texts that must arrive whole: only the alphabet, line breaks and "=" padding at the end, whole
// groups of four, and bytes that are valid UTF-8; nullopt otherwise.
std::optional<QString> Base64DecodeUtf8Strict(const QString &text);
// Rule texts of the older generations: the text's bytes in the ANSI code page (936) decoded as Base64 that
// skips every byte outside the alphabet, read up to 76 alphabet characters at a time in groups of four ("="
// as the third character gives one byte, as the fourth two); the bytes read back through the ANSI code page.
// A trailing group of two or three characters gives the bytes it holds whole.
QString Base64DecodeAnsi(const QString &text);

#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class IniFile;

// Turning received bytes into text: the code-page detection of a page, the byte helpers shared with the
// file-type and file-name helpers, and the inflating of compressed bodies. None of these routines fails
// loudly: a page that cannot be decoded as declared falls back to the ANSI code page, a body that does not
// inflate is returned as received.
//
// "8-bit text" is a QByteArray: the bytes of a text in some code page, not yet converted.

// The text of a page. codePage, when not 0, is the rule's own choice and wins over everything the page
// says; otherwise the byte-order mark, the charset of the Content-Type header, the page's meta tag or XML
// declaration decide, and the ANSI code page (936) when none of them does. A page that is not valid in its
// code page is read leniently in it (U+FFFD for the broken bytes); a UTF-8 page only when its bytes are
// UTF-8 in structure, a GB2312 page never (it goes to GBK, its superset). What is left is read in the ANSI
// code page.
QString DecodePageBytes(const QByteArray &bytes, const QString &headers, int codePage);

// 65001, 1200 or 1201 for the UTF-8, UTF-16LE and UTF-16BE byte-order marks; 0 without one.
int DetectBom(const QByteArray &bytes);

// Lenient conversion from a code page (0 = the ANSI code page); empty when no converter serves it.
QString AnsiToText(const QByteArray &bytes, int codePage);
QString AnsiToTextRaw(const QByteArray &ansi, int codePage);
QByteArray BytesToAnsi(const QByteArray &bytes);
// True when both hold at least n bytes and their first n bytes are equal.
bool BytesEqualAt(const QByteArray &bytes, const QByteArray &signature, int n);
bool BytesStartWith(const QByteArray &bytes, const QByteArray &prefix);

// Inflates a zlib, gzip or raw deflate body. A body that is none of these is returned as received; so is
// a body that starts like gzip but does not inflate whole (cut off or damaged), with ok false. Output
// beyond InflateBodyLimit() stops the inflating: the result is empty and ok false, so that a small body
// cannot fill the memory.
QByteArray InflateBody(const QByteArray &body, bool *ok = nullptr);
qint64 InflateBodyLimit();
void SetInflateBodyLimit(qint64 bytes); // default 64 MiB
// Takes the limit from [base] inflatelimit (MiB) of the program's INI file; a missing, zero, negative or
// unreadable value gives the default.
void ReadInflateBodyLimit(const IniFile &ini);

// Inflates a compressed body (gzip, zlib or raw deflate) piece by piece as it arrives, for a file download
// that a server compressed although it was not offered compression. The output may grow to MaxRatio times
// the bytes received (plus RatioSlack) and never beyond InflateBodyLimit(): a bomb stops at the bounds
// instead of filling the disk.
class StreamInflater
{
public:
    static constexpr qint64 MaxRatio = 200;
    static constexpr qint64 RatioSlack = 1024 * 1024;

    StreamInflater();
    ~StreamInflater();
    StreamInflater(const StreamInflater &) = delete;
    StreamInflater &operator=(const StreamInflater &) = delete;

    // Hands the inflated bytes of data to sink (which may refuse them); false when the data is not
    // compressed data, grows past the bounds, or the sink refused.
    bool feed(const char *data, qsizetype size, const std::function<bool(const char *, qsizetype)> &sink);
    // The compressed stream came to its proper end.
    bool finished() const { return m_ended; }
    // The last feed failed because the output grew past the bounds.
    bool tooBig() const { return m_tooBig; }

private:
    bool start(int windowBits);
    bool inflateInput(const char *data, qsizetype size,
                      const std::function<bool(const char *, qsizetype)> &sink);

    struct Stream;
    std::unique_ptr<Stream> m_stream;
    QByteArray m_received; // what arrived before the first output, for a retry as raw deflate
    qint64 m_in = 0;
    qint64 m_out = 0;
    bool m_raw = false;
    bool m_ended = false;
    bool m_tooBig = false;
};

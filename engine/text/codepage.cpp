#include "engine/text/codepage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <QHash>
#include <QMutex>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

namespace CodePage {
namespace {

// Code pages whose ICU name is not simply "windows-N", "cpN" or "ibm-N". Johab (1361) has no converter
// here and is deliberately absent: the IBM Korean tables are not Johab.
const QHash<int, const char *> &explicitNames()
{
    static const QHash<int, const char *> names = {
        {65001, "UTF-8"},           {1200, "UTF-16LE"},
        {1201, "UTF-16BE"},         {12000, "UTF-32LE"},
        {12001, "UTF-32BE"},        {65000, "UTF-7"},
        {936, "windows-936-2000"},  {54936, "GB18030"},
        {20936, "GB2312"},          {52936, "HZ"},
        {50227, "ISO-2022-CN"},     {950, "windows-950-2000"},
        {932, "ibm-943_P15A-2003"}, {50220, "ISO-2022-JP"},
        {50221, "ISO-2022-JP"},     {50222, "ISO-2022-JP"},
        {20932, "EUC-JP"},          {51932, "EUC-JP"},
        {949, "windows-949-2000"},  {51949, "EUC-KR"},
        {50225, "ISO-2022-KR"},     {20866, "KOI8-R"},
        {21866, "KOI8-U"},          {28591, "ISO-8859-1"},
        {28592, "ISO-8859-2"},      {28593, "ISO-8859-3"},
        {28594, "ISO-8859-4"},      {28595, "ISO-8859-5"},
        {28596, "ISO-8859-6"},      {28597, "ISO-8859-7"},
        {28598, "ISO-8859-8"},      {38598, "ISO-8859-8"},
        {28599, "ISO-8859-9"},      {28603, "ISO-8859-13"},
        {28605, "ISO-8859-15"},     {20127, "US-ASCII"},
        {10000, "macintosh"},       {10007, "x-mac-cyrillic"},
        {10006, "x-mac-greek"},     {10017, "x-MacUkraine"},
        {708, "ISO-8859-6"},
    };
    return names;
}

bool converterExists(const char *name)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open(name, &status);
    if (U_FAILURE(status) || !converter)
        return false;
    ucnv_close(converter);
    return true;
}

struct ConverterCloser
{
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openConverter(int codePage, bool strict)
{
    const QByteArray name = converterName(codePage);
    if (name.isEmpty())
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name.constData(), &status));
    if (U_FAILURE(status))
        return nullptr;
    if (strict) {
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
    return U_SUCCESS(status) ? std::move(converter) : nullptr;
}

// Opening an ICU converter costs far more than a short conversion, and a converter must not be shared
// between threads: each thread keeps its own, one per code page and mode, reset before every use.
UConverter *cachedConverter(int codePage, bool strict)
{
    thread_local std::unordered_map<qint64, Converter> converters;
    const qint64 key = qint64(codePage) * 2 + (strict ? 1 : 0);
    auto it = converters.find(key);
    if (it == converters.end()) {
        Converter converter = openConverter(codePage, strict);
        if (!converter)
            return nullptr;
        it = converters.emplace(key, std::move(converter)).first;
    }
    ucnv_reset(it->second.get());
    return it->second.get();
}

} // namespace

QByteArray converterName(int codePage)
{
    static QMutex mutex;
    static QHash<int, QByteArray> cache;
    QMutexLocker locker(&mutex);
    if (auto it = cache.constFind(codePage); it != cache.constEnd())
        return *it;
    QByteArray found;
    if (const char *name = explicitNames().value(codePage))
        found = name;
    else if (codePage > 0) {
        for (const char *prefix : {"windows-", "cp", "ibm-"}) {
            const QByteArray candidate = prefix + QByteArray::number(codePage);
            if (converterExists(candidate.constData())) {
                found = candidate;
                break;
            }
        }
    }
    cache.insert(codePage, found);
    return found;
}

bool isSupported(int codePage)
{
    return !converterName(codePage).isEmpty();
}

namespace {

// Converts all the bytes. The text starts with room for one UTF-16 unit a byte, which the code pages here
// keep to (one that needs more gets it), and gives back what it did not use when it came out much shorter,
// so that a large page's text holds little more memory than its length.
std::optional<QString> convertAll(UConverter *converter, const QByteArray &bytes)
{
    QString out(bytes.size() + 2, Qt::Uninitialized);
    const char *source = bytes.constData();
    const char *const sourceEnd = source + bytes.size();
    qsizetype written = 0;
    while (true) {
        UChar *const begin = reinterpret_cast<UChar *>(out.data());
        UChar *target = begin + written;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(converter, &target, begin + out.size(), &source, sourceEnd, nullptr, true, &status);
        written = target - begin;
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(out.size() + out.size() / 2 + 16);
            continue;
        }
        if (U_FAILURE(status))
            return std::nullopt;
        break;
    }
    out.truncate(written);
    if (out.capacity() * 5 > written * 6)
        out.squeeze();
    return out;
}

// Passes each sequence the lenient converter replaces to the visitor, with where it stands in the bytes,
// then lets the converter's own substitution do its work.
struct BrokenSequenceWatch
{
    const char *bytes = nullptr;
    qsizetype size = 0;
    const BrokenSequenceVisitor *visit = nullptr;
    UConverterToUCallback substitute = nullptr;
    const void *substituteContext = nullptr;
};

void watchBrokenSequence(const void *context, UConverterToUnicodeArgs *args, const char *codeUnits,
                         int32_t length, UConverterCallbackReason reason, UErrorCode *err)
{
    const auto *watch = static_cast<const BrokenSequenceWatch *>(context);
    if (reason <= UCNV_IRREGULAR) {
        // The converter stands just past the sequence it reports; a position that does not hold those
        // bytes is not passed on as one.
        qsizetype start = args->source - watch->bytes - length;
        if (start < 0 || start + length > watch->size ||
            std::memcmp(watch->bytes + start, codeUnits, length) != 0)
            start = -1;
        (*watch->visit)(start, length);
    }
    watch->substitute(watch->substituteContext, args, codeUnits, length, reason, err);
}

} // namespace

QString decode(const QByteArray &bytes, int codePage, bool strict, bool *ok)
{
    if (ok)
        *ok = false;
    UConverter *converter = cachedConverter(codePage, strict);
    if (!converter)
        return QString();
    std::optional<QString> text = bytes.isEmpty() ? QString() : convertAll(converter, bytes);
    if (ok)
        *ok = text.has_value();
    return text.value_or(QString());
}

QString decode(const QByteArray &bytes, int codePage, const BrokenSequenceVisitor &brokenAt, bool *ok)
{
    if (ok)
        *ok = false;
    UConverter *converter = cachedConverter(codePage, false);
    if (!converter)
        return QString();
    if (bytes.isEmpty()) {
        if (ok)
            *ok = true;
        return QString();
    }
    BrokenSequenceWatch watch{bytes.constData(), bytes.size(), &brokenAt};
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter, watchBrokenSequence, &watch, &watch.substitute, &watch.substituteContext,
                        &status);
    if (U_FAILURE(status))
        return QString();
    std::optional<QString> text = convertAll(converter, bytes);
    status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter, watch.substitute, watch.substituteContext, nullptr, nullptr, &status);
    if (ok)
        *ok = text.has_value();
    return text.value_or(QString());
}

QByteArray encode(const QString &text, int codePage, bool strict, bool *ok)
{
    if (ok)
        *ok = false;
    UConverter *converter = cachedConverter(codePage, strict);
    if (!converter)
        return QByteArray();
    if (text.isEmpty()) {
        if (ok)
            *ok = true;
        return QByteArray();
    }
    UErrorCode status = U_ZERO_ERROR;
    const int32_t capacity = UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(converter));
    QByteArray out(capacity, Qt::Uninitialized);
    const int32_t length =
        ucnv_fromUChars(converter, out.data(), out.size(), reinterpret_cast<const UChar *>(text.constData()),
                        text.size(), &status);
    if (U_FAILURE(status))
        return QByteArray();
    out.truncate(length);
    if (ok)
        *ok = true;
    return out;
}

} // namespace CodePage

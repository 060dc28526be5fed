/*
 * Checks detached Ed25519 signatures through OpenSSL and builds the addresses they are fetched
 * from. VerifySignedFile decodes the signature text and passes the raw bytes to VerifyEd25519; the
 * key must already have been decoded with DecodeUpdateKey. Failures show as false or an empty
 * array, with no reason given.
 */
#include "engine/text/signature.h"

#include <QUrl>

#include <openssl/evp.h>

#include <memory>

namespace {

struct PkeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

// Strict Base64 of exactly `length` bytes; blanks and line breaks around it are not part of it.
QByteArray decodeExactBase64(const QByteArray &text, int length)
{
    // Only the ends are trimmed; a line break inside the Base64 makes the decoding fail. Empty
    // text decodes to no bytes and then fails the length check.
    const auto decoded =
        QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != length)
        return {};
    return decoded.decoded;
}

} // namespace

bool VerifyEd25519(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature)
{
    if (publicKey.size() != Ed25519PublicKeyBytes || signature.size() != Ed25519SignatureBytes)
        return false;
    // The unique_ptr deleters free the key and the context on every return path.
    const std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()),
        size_t(publicKey.size())));
    const std::unique_ptr<EVP_MD_CTX, MdCtxFree> context(EVP_MD_CTX_new());
    if (!key || !context)
        return false;
    // Ed25519 hashes the message itself: no digest is named.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 means a match: a bad signature gives 0 and other errors may give a negative value,
    // which would count as true if tested as a Boolean.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()),
                            reinterpret_cast<const unsigned char *>(message.constData()),
                            size_t(message.size())) == 1;
}

QByteArray DecodeUpdateKey(const QString &base64)
{
    return decodeExactBase64(base64.toLatin1(), Ed25519PublicKeyBytes);
}

QByteArray DecodeDetachedSignature(const QByteArray &sigFile)
{
    return decodeExactBase64(sigFile, Ed25519SignatureBytes);
}

bool VerifySignedFile(const QByteArray &publicKey, const QByteArray &bytes, const QByteArray &sigFile)
{
    const QByteArray signature = DecodeDetachedSignature(sigFile);
    return !signature.isEmpty() && VerifyEd25519(publicKey, bytes, signature);
}

QString DetachedSignatureUrl(const QString &url)
{
    // The path ends where the query or the fragment begins; the authority ends at the first "/" after
    // "scheme://" (or there, when the address has no path).
    const qsizetype authorityStart = url.indexOf(QLatin1String("://"));
    const qsizetype searchFrom = authorityStart < 0 ? 0 : authorityStart + 3;
    qsizetype pathEnd = url.size();
    for (const QChar mark : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = url.indexOf(mark, searchFrom);
        if (at >= 0 && at < pathEnd)
            pathEnd = at;
    }
    const qsizetype pathStart = url.indexOf(QLatin1Char('/'), searchFrom);
    const bool noPath = authorityStart >= 0 && (pathStart < 0 || pathStart > pathEnd);
    return url.left(pathEnd) + (noPath ? QStringLiteral("/.sig") : QStringLiteral(".sig")) + url.mid(pathEnd);
}

bool IsHttpsAddress(const QString &url)
{
    const QUrl parsed(url.trimmed());
    return parsed.isValid() && parsed.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !parsed.host().isEmpty();
}

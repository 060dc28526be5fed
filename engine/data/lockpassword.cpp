/*
 * Creates, checks and stores the password of the configuration lock. A new value combines a random
 * salt with a PBKDF2 key, both obtained through OpenSSL; a check splits the stored text, derives a
 * key from the typed text with the stored salt and count, and compares the keys. A value in the
 * older form is compared as Base64 and, once accepted, replaced first in the database and then in
 * the shared BaseSettings.
 */
#include "engine/data/lockpassword.h"

#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/text/encoding.h"

#include <QByteArray>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <optional>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {
struct CurrentForm
{
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

std::optional<QByteArray> decodeBase64(const QString &text)
{
    const QByteArray latin = text.toLatin1();
    // For instance "QR==" stands for the same byte as "QQ==", but only the second is what encoding
    // that byte gives, so the first is refused.
    const auto result = QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
    // Only the canonical text counts: one stored value has one spelling.
    if (!result || latin.isEmpty() || latin != result.decoded.toBase64())
        return std::nullopt;
    return result.decoded;
}

// The parts of a value in the current form; nullopt for anything else, a count outside the bounds included.
std::optional<CurrentForm> parseCurrentForm(const QString &stored)
{
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts.at(0) != LockPassword::Scheme)
        return std::nullopt;
    const QString &count = parts.at(1);
    // At most nine digits keep the conversion from overflowing, and the digit test refuses signs
    // and blanks, as in "+600000".
    if (count.isEmpty() || count.size() > 9 ||
        !std::all_of(count.begin(), count.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const qint64 iterations = count.toLongLong();
    if (iterations < LockPassword::MinIterations || iterations > LockPassword::MaxIterations)
        return std::nullopt;
    const std::optional<QByteArray> salt = decodeBase64(parts.at(2));
    const std::optional<QByteArray> key = decodeBase64(parts.at(3));
    // The salt may have any length but zero; the key must have exactly the length deriveKey
    // produces.
    if (!salt || !key || key->size() != LockPassword::KeyBytes)
        return std::nullopt;
    return CurrentForm{int(iterations), *salt, *key};
}

std::optional<QByteArray> deriveKey(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray bytes = password.toUtf8();
    QByteArray key(LockPassword::KeyBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(bytes.constData(), int(bytes.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), int(key.size()),
                          reinterpret_cast<unsigned char *>(key.data())) != 1)
        return std::nullopt;
    return key;
}

// CRYPTO_memcmp reads the same number of bytes from both sides, so the sizes must agree first. Its
// time does not depend on where the bytes differ.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}
} // namespace

QString LockPasswordValue(const QString &password, bool *ok)
{
    if (ok)
        *ok = true;
    if (password.isEmpty())
        return QString();
    QByteArray salt(LockPassword::SaltBytes, '\0');
    std::optional<QByteArray> key;
    // Without random bytes the key stays unset, so both kinds of failure end in the one check
    // below.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), int(salt.size())) == 1)
        key = deriveKey(password, salt, LockPassword::Iterations);
    if (!key) {
        if (ok)
            *ok = false;
        return QString();
    }
    return QStringLiteral("%1$%2$%3$%4")
        .arg(LockPassword::Scheme, QString::number(LockPassword::Iterations),
             QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key->toBase64()));
}

bool IsOlderLockPasswordForm(const QString &stored)
{
    return !stored.isEmpty() && !stored.contains(u'$');
}

bool LockPasswordMatches(const QString &typed, const QString &stored)
{
    if (stored.isEmpty())
        return false;
    if (IsOlderLockPasswordForm(stored))
        return sameBytes(Base64EncodeUtf8(typed).toUtf8(), stored.toUtf8());
    const std::optional<CurrentForm> form = parseCurrentForm(stored);
    if (!form)
        return false;
    // Salt and count come from the stored value, not from the constants, so changing Iterations
    // leaves existing passwords valid.
    const std::optional<QByteArray> key = deriveKey(typed, form->salt, form->iterations);
    return key && sameBytes(*key, form->key);
}

bool StoreLockPassword(const QString &value)
{
    if (!DM)
        return false;
    QSqlQuery update(DM->FConnbase());
    update.prepare(QStringLiteral("update base set lockpwd=:lockpwd"));
    update.bindValue(QStringLiteral(":lockpwd"), value);
    return update.exec() && update.numRowsAffected() > 0;
}

bool AcceptLockPassword(const QString &typed, const QString &stored)
{
    if (!LockPasswordMatches(typed, stored))
        return false;
    if (IsOlderLockPasswordForm(stored)) {
        bool ok = false;
        const QString renewed = LockPasswordValue(typed, &ok);
        // BaseSettings changes only after the database row did, so a failed write leaves both at
        // the older form. An empty value is refused even with ok true, since storing it would
        // remove the lock.
        if (ok && !renewed.isEmpty() && StoreLockPassword(renewed))
            BaseSettings.lockpwd = renewed;
    }
    return true;
}

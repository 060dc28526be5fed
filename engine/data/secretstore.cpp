/*
 * Turns passwords into text fit for the database and back, using one key file per user. Protecting
 * loads or creates the key, encrypts the UTF-8 text and writes it as Base64 behind the prefix.
 * Reading back goes the other way but never creates a key, since a new one could not open an old
 * value. Both directions get the key through loadKey, which holds keyMutex around the cached copy
 * and the file work.
 */
#include "engine/data/secretstore.h"
#include "engine/platform/files.h"
#include "engine/platform/worklog.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 32 bytes are the 256 bits of the cipher's key, and 12 bytes are GCM's default nonce length, so
// no call has to set it. A password of 5 bytes becomes 12 + 5 + 16 = 33 bytes, which is 44 Base64
// characters after the prefix.
constexpr int KeySize = 32;
constexpr int NonceSize = 12;
constexpr int TagSize = 16;

QMutex keyMutex;
QString keyFolderOverride;
QByteArray cachedKey;

bool readAll(int fd, char *data, int size)
{
    // read may deliver fewer bytes than asked for, so the loop goes on from done. End of file
    // before size bytes counts as a failure, which rejects a key file that is too short.
    int done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n <= 0)
            return false;
        done += int(n);
    }
    return true;
}

bool writeAll(int fd, const char *data, int size)
{
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            return false;
        done += int(n);
    }
    return true;
}

bool keepFolderPrivate(const QByteArray &folder, bool *repaired)
{
    // O_NOFOLLOW refuses a symbolic link as the last part of the path. The modes are then checked
    // through the descriptor, so they belong to the very folder that was opened.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT;
    // A folder that does not exist yet passed above, so that a first run can go on and create it;
    // other errors stop the load.
    const bool ok = KeepPrivate(fd, 0700, repaired);
    ::close(fd);
    return ok;
}

QByteArray readKeyFile(const QByteArray &path, bool *repaired)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return QByteArray();
    if (!KeepPrivate(fd, 0600, repaired)) {
        ::close(fd);
        return QByteArray();
    }
    QByteArray key(KeySize, Qt::Uninitialized);
    char extra;
    // The extra read must meet the end of the file: a file of 33 bytes is refused just like one of
    // 31.
    const bool ok = readAll(fd, key.data(), KeySize) && ::read(fd, &extra, 1) == 0;
    ::close(fd);
    return ok ? key : QByteArray();
}

// Made with O_EXCL so that two programs starting together cannot both write a key: the loser reads the
// winner's file.
QByteArray createKeyFile(const QByteArray &path)
{
    QByteArray key(KeySize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), KeySize) != 1)
        return QByteArray();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        bool repaired = false;
        return errno == EEXIST ? readKeyFile(path, &repaired) : QByteArray();
    }
    // fsync puts the key on disk before a password encrypted with it is handed out. After a
    // failure the file is removed, because a partial one would block later O_EXCL creation and be
    // refused on reading.
    const bool ok = writeAll(fd, key.constData(), KeySize) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok) {
        ::unlink(path.constData());
        return QByteArray();
    }
    return key;
}

QByteArray loadKeyLocked(bool create, bool *repaired)
{
    if (!cachedKey.isEmpty())
        return cachedKey;
    const QString folder = SecretStore::keyFolder();
    const QByteArray path = QFile::encodeName(SecretStore::keyFilePath());
    // A key that others could read (or whose folder they could change) is no secret: its modes are made
    // private, and a key whose modes cannot be repaired is not used.
    if (!keepFolderPrivate(QFile::encodeName(folder), repaired))
        return QByteArray();
    QByteArray key = readKeyFile(path, repaired);
    // A key file that exists but cannot be used is not replaced: the exclusive create fails, the
    // file is read once more and the result stays empty. mkpath leaves the folder's modes to the
    // umask, hence the chmod.
    if (key.isEmpty() && create && QDir().mkpath(folder)) {
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        key = createKeyFile(path);
    }
    // An empty key counts as not cached, so after a failure the next call tries the files again.
    cachedKey = key;
    return key;
}

QByteArray loadKey(bool create)
{
    bool repaired = false;
    QByteArray key;
    {
        // The inner block releases the mutex before the warning is logged.
        QMutexLocker lock(&keyMutex);
        key = loadKeyLocked(create, &repaired);
    }
    if (repaired)
        AddWorkLog(WorkView::Info,
                   QStringLiteral("警告：密码密钥的访问权限过宽，已改为仅本人可用：") +
                       SecretStore::keyFilePath(),
                   LogColour::Purple);
    return key;
}

struct CipherContext
{
    // The allocation may give null, which seal and open test before use; freeing null does
    // nothing. The destructor covers their early returns.
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

QByteArray seal(const QByteArray &key, const QByteArray &plain)
{
    // GCM must not reuse a nonce under one key, so each call draws a new one. The same password
    // therefore gives a different text each time, and stored values cannot be compared for
    // equality.
    QByteArray nonce(NonceSize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), NonceSize) != 1)
        return QByteArray();
    CipherContext c;
    // GCM output is as long as its input, so only the tag needs extra room; it is written right
    // behind the cipher text.
    QByteArray cipher(plain.size() + TagSize, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(cipher.data());
    int length = 0;
    int final = 0;
    if (!c.ctx ||
        EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()),
                           reinterpret_cast<const unsigned char *>(nonce.constData())) != 1 ||
        EVP_EncryptUpdate(c.ctx, out, &length, reinterpret_cast<const unsigned char *>(plain.constData()),
                          plain.size()) != 1 ||
        EVP_EncryptFinal_ex(c.ctx, out + length, &final) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, TagSize, out + length + final) != 1)
        return QByteArray();
    cipher.truncate(length + final + TagSize);
    return nonce + cipher;
}

bool open(const QByteArray &key, const QByteArray &sealed, QByteArray *plain)
{
    // 28 bytes are the least a nonce and a tag take up; with fewer, the middle length below would
    // be negative. Exactly 28 means an empty cipher text.
    if (sealed.size() < NonceSize + TagSize)
        return false;
    const QByteArray nonce = sealed.left(NonceSize);
    const QByteArray cipher = sealed.mid(NonceSize, sealed.size() - NonceSize - TagSize);
    QByteArray tag = sealed.right(TagSize);
    CipherContext c;
    QByteArray out(cipher.size() + 16, Qt::Uninitialized);
    auto *buffer = reinterpret_cast<unsigned char *>(out.data());
    int length = 0;
    int final = 0;
    // The tag has to be set before EVP_DecryptFinal_ex, the call that compares it. Until that
    // succeeds the decrypted bytes are unverified, so *plain is assigned only afterwards.
    if (!c.ctx ||
        EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()),
                           reinterpret_cast<const unsigned char *>(nonce.constData())) != 1 ||
        EVP_DecryptUpdate(c.ctx, buffer, &length, reinterpret_cast<const unsigned char *>(cipher.constData()),
                          cipher.size()) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(c.ctx, buffer + length, &final) != 1)
        return false;
    out.truncate(length + final);
    *plain = out;
    return true;
}

void setOk(bool *ok, bool value)
{
    if (ok)
        *ok = value;
}

} // namespace

QString UserConfigFolder()
{
    // GenericConfigLocation does not include the application's name, so the program's folder is
    // added here.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Orvinta");
}

QString SecretStore::protect(const QString &plain, bool *ok)
{
    setOk(ok, true);
    if (plain.isEmpty())
        return QString();
    const QByteArray key = loadKey(true);
    const QByteArray sealed = key.isEmpty() ? QByteArray() : seal(key, plain.toUtf8());
    if (sealed.isEmpty()) {
        setOk(ok, false);
        return QString();
    }
    return Prefix + QString::fromLatin1(sealed.toBase64());
}

QString SecretStore::unprotect(const QString &stored, bool *ok)
{
    setOk(ok, true);
    if (!isProtected(stored))
        return stored;
    // With this option a character outside the Base64 alphabet makes decoding fail instead of
    // being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(Prefix.size()).trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray key = loadKey(false);
    QByteArray plain;
    // decoded is tested first, since *decoded may be used only when decoding succeeded.
    if (!decoded || key.isEmpty() || !open(key, *decoded, &plain)) {
        setOk(ok, false);
        return QString();
    }
    return QString::fromUtf8(plain);
}

bool SecretStore::isProtected(const QString &stored)
{
    return stored.startsWith(Prefix);
}

void SecretStore::setKeyFolder(const QString &folder)
{
    QMutexLocker lock(&keyMutex);
    keyFolderOverride = folder;
    cachedKey.clear();
}

QString SecretStore::keyFolder()
{
    // Takes no lock, because loadKeyLocked calls it while keyMutex is held and a QMutex is not
    // recursive.
    return keyFolderOverride.isEmpty() ? UserConfigFolder() : keyFolderOverride;
}

QString SecretStore::keyFilePath()
{
    return keyFolder() + QStringLiteral("/secret.key");
}

/*
 * Decides whether a server's SSH host key is listed for its host, and can append a key to the
 * program's own list. CheckHostKey hands the current file list to CheckHostKeyIn, which reads the
 * files afresh on each call, so a line written by AddKnownHost counts from the next check. Lookup
 * and writing both take the name from knownHostsName, which keeps the two in step. The path
 * overrides are shared state and affect only calls made after they are set.
 */
#include "engine/net/knownhosts.h"
#include "engine/platform/programfolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QtEndian>

SshHostKey LastRefusedHostKey;
HostKeyStatus LastRefusedHostKeyStatus = HostKeyStatus::Known;

namespace {

QString g_userFile;
QString g_programFile;

// OpenSSH host patterns know only "*" and "?"; every other character stands for itself.
bool globMatches(const QString &pattern, const QString &host)
{
    // The pattern becomes a regular expression that must cover the whole name: "*.example.com"
    // matches "a.example.com" but not "example.com".
    QString expression;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*'))
            expression += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(expression),
                              QRegularExpression::CaseInsensitiveOption)
        .match(host)
        .hasMatch();
}

// One entry of a host list: a hashed name ("|1|salt|hash"), a pattern, or a negated pattern.
bool entryMatches(const QString &entry, const QString &host)
{
    if (entry.startsWith(QLatin1String("|1|"))) {
        // The leading "|" yields an empty first part, so a well-formed entry splits into "", "1",
        // salt and hash.
        const QStringList parts = entry.split(QLatin1Char('|'));
        if (parts.size() != 4)
            return false;
        const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
        const QByteArray hash = QByteArray::fromBase64(parts[3].toLatin1());
        // The stored hash is an HMAC-SHA1 of the name keyed with the salt. Unlike a pattern, it
        // matches only the exact spelling, including case.
        return QMessageAuthenticationCode::hash(host.toUtf8(), salt, QCryptographicHash::Sha1) == hash;
    }
    return globMatches(entry, host);
}

bool hostListMatches(const QString &list, const QString &host)
{
    bool matched = false;
    for (const QString &entry : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // A negated match rules out the whole list wherever it stands, so a positive match cannot
        // return early: "*.example.com,!old.example.com" never matches old.example.com.
        if (entry.startsWith(QLatin1Char('!'))) {
            if (globMatches(entry.mid(1), host))
                return false;
        } else if (entryMatches(entry, host)) {
            matched = true;
        }
    }
    return matched;
}

} // namespace

QByteArray SshHostKey::keyType() const
{
    if (blob.size() < 4)
        return {};
    // The blob opens with a big-endian length and the type name: 00 00 00 0B, then the 11
    // characters of "ssh-ed25519". A length beyond the remaining bytes gives an empty type.
    const quint32 length = qFromBigEndian<quint32>(blob.constData());
    return length <= quint32(blob.size() - 4) ? blob.mid(4, qsizetype(length)) : QByteArray();
}

QString SshHostKey::fingerprint() const
{
    QByteArray digest = QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toBase64();
    while (digest.endsWith('='))
        digest.chop(1);
    return QStringLiteral("SHA256:") + QString::fromLatin1(digest);
}

QString SshHostKey::knownHostsName() const
{
    return port == 22 ? host : QStringLiteral("[%1]:%2").arg(host).arg(port);
}

QString ProgramKnownHostsFile()
{
    return g_programFile.isEmpty() ? ProgramFolder() + QStringLiteral("known_hosts") : g_programFile;
}

QStringList KnownHostsFiles()
{
    return {g_userFile.isEmpty() ? QDir::homePath() + QStringLiteral("/.ssh/known_hosts") : g_userFile,
            ProgramKnownHostsFile()};
}

void setUserKnownHostsFile(const QString &path)
{
    g_userFile = path;
}

void setProgramKnownHostsFile(const QString &path)
{
    g_programFile = path;
}

HostKeyStatus CheckHostKey(const SshHostKey &key)
{
    return CheckHostKeyIn(key, KnownHostsFiles());
}

HostKeyStatus CheckHostKeyIn(const SshHostKey &key, const QStringList &files)
{
    const QString name = key.knownHostsName();
    const QByteArray type = key.keyType();
    // Results are gathered over all files before deciding, because a later line may still revoke
    // the key.
    bool known = false;
    bool otherKeyOfType = false;
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            QStringList fields = line.split(QRegularExpression(QStringLiteral("\\s+")));
            QString marker;
            // Taking the marker off leaves host list, key type and key at indexes 0, 1 and 2 for
            // marked and plain lines alike.
            if (fields.value(0).startsWith(QLatin1Char('@')))
                marker = fields.takeFirst();
            if (fields.size() < 3 || marker == QLatin1String("@cert-authority") ||
                !hostListMatches(fields[0], name))
                continue;
            const bool sameKey = QByteArray::fromBase64(fields[2].toLatin1()) == key.blob;
            if (marker == QLatin1String("@revoked")) {
                if (sameKey)
                    return HostKeyStatus::Revoked;
                // Revoking some other key says nothing about this one; falling through would
                // wrongly report it as Changed.
                continue;
            }
            if (sameKey)
                known = true;
            else if (fields[1].toLatin1() == type)
                otherKeyOfType = true;
        }
    }
    // A host may list several keys, so one match outweighs differing ones. With only keys of other
    // types listed, the result is Unknown, not Changed.
    if (known)
        return HostKeyStatus::Known;
    return otherKeyOfType ? HostKeyStatus::Changed : HostKeyStatus::Unknown;
}

bool AddKnownHost(const SshHostKey &key)
{
    const QString path = ProgramKnownHostsFile();
    QFile file(path);
    // Appending keeps earlier entries for the host; the new line suffices for Known unless the key
    // is revoked.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray line =
        key.knownHostsName().toUtf8() + ' ' + key.keyType() + ' ' + key.blob.toBase64() + '\n';
    return file.write(line) == line.size();
}

QString HostKeyRefusedMessage(const SshHostKey &key, HostKeyStatus status)
{
    const QString what = status == HostKeyStatus::Changed   ? QStringLiteral("已改变")
                         : status == HostKeyStatus::Revoked ? QStringLiteral("已被吊销")
                                                            : QStringLiteral("未知");
    return QStringLiteral("错误：SFTP服务器%1的主机密钥%2，拒绝连接（%3 %4）")
        .arg(key.knownHostsName(), what, QString::fromLatin1(key.keyType()), key.fingerprint());
}

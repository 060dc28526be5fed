#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// SSH host keys of SFTP servers, checked against the user's OpenSSH known_hosts file and the program's own
// "known_hosts" in the program folder (same format). A key is trusted only when one of them lists it for
// the host; an unknown or changed key is refused.
struct SshHostKey
{
    QString host;
    int port = 22;
    QByteArray blob; // the key in SSH wire format

    QByteArray keyType() const;  // "ssh-ed25519", "ecdsa-sha2-nistp256", ... read from the blob
    QString fingerprint() const; // "SHA256:" + unpadded Base64 of the blob's SHA-256
    // The host as known_hosts writes it: "host", or "[host]:port" for another port than 22.
    QString knownHostsName() const;
};

enum class HostKeyStatus
{
    Known,
    Unknown,
    Changed,
    Revoked
};

HostKeyStatus CheckHostKey(const SshHostKey &key);
HostKeyStatus CheckHostKeyIn(const SshHostKey &key, const QStringList &files);

// The files consulted: the user's ~/.ssh/known_hosts, then the program's own file.
QStringList KnownHostsFiles();
QString ProgramKnownHostsFile();
// Tests point the files elsewhere; an empty path restores the default.
void setUserKnownHostsFile(const QString &path);
void setProgramKnownHostsFile(const QString &path);

// Adds the key to the program's own file (the publishing-rule editor offers this after a refusal).
bool AddKnownHost(const SshHostKey &key);

// The last key refused by an SFTP connection, with the reason, for the editor to offer.
extern SshHostKey LastRefusedHostKey;
extern HostKeyStatus LastRefusedHostKeyStatus;

// The message for a refused key, naming its fingerprint.
QString HostKeyRefusedMessage(const SshHostKey &key, HostKeyStatus status);

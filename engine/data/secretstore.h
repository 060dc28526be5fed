#pragma once

#include <QString>

// The user's own configuration folder of the program (~/.config/Orvinta): per-user files that must not
// travel with the program folder, such as the password key and the browser's cookies.
QString UserConfigFolder();

// Protects stored passwords (FTP and proxy passwords, site accounts) with AES-256-GCM under a random
// per-user key. The key lives in the user's configuration folder, readable by the user only, and is made
// on first use. A protected value is "ovsec1:" followed by Base64 of nonce, cipher text and tag; a value
// without that prefix was stored by an older version in the clear and is read as it is.
class SecretStore
{
public:
    static inline const QString Prefix = QStringLiteral("ovsec1:");

    // Empty text stays empty. On failure (no key can be made or read) the result is empty and ok false:
    // a password is never stored in the clear by accident.
    static QString protect(const QString &plain, bool *ok = nullptr);
    // A value without the prefix is returned unchanged. A protected value that cannot be opened (another
    // user's key, damaged text) gives an empty text and ok false.
    static QString unprotect(const QString &stored, bool *ok = nullptr);
    static bool isProtected(const QString &stored);

    // The folder that holds the key file; by default the user's configuration folder + "/Orvinta".
    // Tests point it at a temporary folder. Changing it drops the cached key.
    static void setKeyFolder(const QString &folder);
    static QString keyFolder();
    static QString keyFilePath();
};

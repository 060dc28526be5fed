#pragma once

#include <QString>

// The configuration lock's password as base.lockpwd keeps it. The current form is a salted PBKDF2 with
// HMAC-SHA-256 over the password's UTF-8 bytes:
//     pbkdf2-sha256$<iterations>$<salt, Base64>$<derived key, Base64>
// The older form, written by earlier versions, is the Base64 of the password's UTF-8 bytes; it never holds
// a "$", so the two cannot be taken for each other.
namespace LockPassword {
inline const QString Scheme = QStringLiteral("pbkdf2-sha256");
constexpr int Iterations = 600000; // about half a second per derivation
constexpr int SaltBytes = 16;
constexpr int KeyBytes = 32;
// A stored value whose count lies outside these bounds matches nothing: a tiny count would make a copied
// database easy to guess from, a huge one would hang the program at every prompt.
constexpr qint64 MinIterations = 1000;
constexpr qint64 MaxIterations = 10000000;
} // namespace LockPassword

// The value to store for a password: empty for an empty password, else the current form with a fresh salt.
// ok is false, and the result empty, when no salt could be drawn or no key derived: an empty value would
// remove the lock, so callers must not store it then.
QString LockPasswordValue(const QString &password, bool *ok = nullptr);

// Whether the typed text is the password of the stored value. The current form is compared in constant
// time; a value with "$" that is not exactly the current form matches nothing; a value without "$" is
// compared with the Base64 of the typed text exactly (case matters). An empty stored value matches nothing.
bool LockPasswordMatches(const QString &typed, const QString &stored);

// Whether the stored value is the older Base64 form.
bool IsOlderLockPasswordForm(const QString &stored);

// Writes base.lockpwd of the settings database (a bound parameter); false when the row was not updated.
bool StoreLockPassword(const QString &value);

// The lock prompt's check: LockPasswordMatches, and after a match against the older form the current form
// of the typed password replaces it in base.lockpwd and BaseSettings.lockpwd, so no stored value can be
// decoded back into the password any more. A failed replacement leaves the older form; the match counts.
bool AcceptLockPassword(const QString &typed, const QString &stored);

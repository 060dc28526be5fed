// The configuration lock's stored password: the salted hash, the older Base64 form and its replacement.
#include "engine/data/lockpassword.h"
#include "engine/data/settings.h"
#include "engine/text/encoding.h"
#include "support/installers.h"
#include "support/programfolder.h"

#include <gtest/gtest.h>

TEST(LockPassword, TheCurrentFormIsSaltedAndMatchesOnlyItsPassword)
{
    bool ok = false;
    const QString first = LockPasswordValue(QStringLiteral("Secret%'9"), &ok);
    ASSERT_TRUE(ok);
    const QString second = LockPasswordValue(QStringLiteral("Secret%'9"));
    EXPECT_NE(first, second) << "a fresh salt each time";

    const QStringList parts = first.split(u'$');
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], QStringLiteral("pbkdf2-sha256"));
    EXPECT_EQ(parts[1], QStringLiteral("600000"));
    EXPECT_EQ(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
    EXPECT_FALSE(first.contains(QStringLiteral("Secret")));

    EXPECT_TRUE(LockPasswordMatches(QStringLiteral("Secret%'9"), first));
    EXPECT_TRUE(LockPasswordMatches(QStringLiteral("Secret%'9"), second));
    for (const char *other : {"Secret%'8", "secret%'9", "Secret%'", "Secret%'99", ""})
        EXPECT_FALSE(LockPasswordMatches(QString::fromLatin1(other), first)) << other;

    EXPECT_TRUE(LockPasswordValue(QString(), &ok).isEmpty());
    EXPECT_TRUE(ok) << "an empty password is stored as empty: no lock";
}

TEST(LockPassword, TheOlderFormMatchesExactlyAndMalformedValuesMatchNothing)
{
    const QString older = Base64EncodeUtf8(QStringLiteral("Abc123"));
    EXPECT_TRUE(IsOlderLockPasswordForm(older));
    EXPECT_TRUE(LockPasswordMatches(QStringLiteral("Abc123"), older));
    EXPECT_FALSE(LockPasswordMatches(QStringLiteral("abc123"), older)) << "case matters";
    EXPECT_FALSE(LockPasswordMatches(QStringLiteral("Abc123"), older.toLower()));
    EXPECT_FALSE(LockPasswordMatches(QString(), QString()));

    // A valid value to take apart: each broken variant must match nothing, and none may fall back to the
    // Base64 comparison (the text "$" + Base64 of the typed password is no way in).
    const QString good = LockPasswordValue(QStringLiteral("pw"));
    const QStringList parts = good.split(u'$');
    const QString salt = parts[2];
    const QString key = parts[3];
    const QStringList malformed = {
        QStringLiteral("pbkdf2-sha256$99999999999$x$y"),
        QStringLiteral("pbkdf2-sha256$10000001$%1$%2").arg(salt, key),
        QStringLiteral("pbkdf2-sha256$999$%1$%2").arg(salt, key),
        QStringLiteral("pbkdf2-sha256$-600000$%1$%2").arg(salt, key),
        QStringLiteral("pbkdf2-sha256$6e5$%1$%2").arg(salt, key),
        QStringLiteral("pbkdf2-sha1$600000$%1$%2").arg(salt, key),
        QStringLiteral("pbkdf2-sha256$600000$%1").arg(salt),
        QStringLiteral("pbkdf2-sha256$600000$%1$%2$").arg(salt, key),
        QStringLiteral("pbkdf2-sha256$600000$$%1").arg(key),
        QStringLiteral("pbkdf2-sha256$600000$%1$%2").arg(salt, key.left(20)),
        QStringLiteral("pbkdf2-sha256$600000$%1$%2").arg(salt + QStringLiteral("!"), key),
        u'$' + Base64EncodeUtf8(QStringLiteral("pw")),
        Base64EncodeUtf8(QStringLiteral("pw")) + u'$',
    };
    for (const QString &value : malformed) {
        EXPECT_FALSE(LockPasswordMatches(QStringLiteral("pw"), value)) << qPrintable(value);
        EXPECT_FALSE(IsOlderLockPasswordForm(value)) << qPrintable(value);
    }
    EXPECT_TRUE(LockPasswordMatches(QStringLiteral("pw"), good));
}

TEST(LockPassword, AMatchAgainstTheOlderFormStoresTheCurrentForm)
{
    RunStateGuard state;
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    ASSERT_TRUE(folder.isValid());
    Installed<TRDATABASE> settings(BaseSettings, TRDATABASE());
    const QString older = Base64EncodeUtf8(QStringLiteral("Open9"));
    ASSERT_TRUE(StoreLockPassword(older));
    BaseSettings.lockpwd = older;

    EXPECT_FALSE(AcceptLockPassword(QStringLiteral("open9"), older));
    EXPECT_EQ(folder.value(folder.baseDb(), QStringLiteral("select lockpwd from base")).toString(), older)
        << "a wrong password changes nothing";

    EXPECT_TRUE(AcceptLockPassword(QStringLiteral("Open9"), older));
    const QString stored =
        folder.value(folder.baseDb(), QStringLiteral("select lockpwd from base")).toString();
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$600000$")));
    EXPECT_EQ(BaseSettings.lockpwd, stored);
    EXPECT_TRUE(LockPasswordMatches(QStringLiteral("Open9"), stored));

    // The current form is kept as it is.
    EXPECT_TRUE(AcceptLockPassword(QStringLiteral("Open9"), stored));
    EXPECT_EQ(folder.value(folder.baseDb(), QStringLiteral("select lockpwd from base")).toString(), stored);
}

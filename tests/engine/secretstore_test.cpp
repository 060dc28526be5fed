/*
 * Checks that a protected text can be read back with the key file that protected it and not with
 * another key, and that damaged values give an empty text with ok set to false. The key folder is
 * static state of SecretStore, so each test points it into its own temporary folder and clears it
 * afterwards. Setting the folder again drops the cached key, which the tests use to imitate a new
 * program start. The key file comes into being with the first protect, so that call has to precede
 * any work on the file.
 */
#include "engine/data/secretstore.h"
#include "support/recording.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class SecretStoreTest : public ::testing::Test
{
protected:
    // Neither level of this path exists yet, so the first protect has to make the folders as well
    // as the key file.
    void SetUp() override { SecretStore::setKeyFolder(m_dir.path() + QStringLiteral("/config/Orvinta")); }
    void TearDown() override { SecretStore::setKeyFolder(QString()); }
    QTemporaryDir m_dir;
};

TEST_F(SecretStoreTest, ProtectsAndReadsBackWithAPrivateKeyFile)
{
    EXPECT_FALSE(QFile::exists(SecretStore::keyFilePath()));
    bool ok = false;
    const QString stored = SecretStore::protect(QStringLiteral("密码 p@ss"), &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(stored.startsWith(SecretStore::Prefix));
    EXPECT_FALSE(stored.contains(QStringLiteral("p@ss")));
    // Because of the nonce, equal passwords give different stored texts, so two stored values
    // cannot be compared to see whether the passwords match.
    EXPECT_NE(SecretStore::protect(QStringLiteral("密码 p@ss")), stored) << "every value gets its own nonce";

    const QFileInfo key(SecretStore::keyFilePath());
    ASSERT_TRUE(key.exists());
    EXPECT_EQ(key.size(), 32);
    // Qt has separate flags for the owner and the current user, so both sets are masked out. Any
    // bit left over would be an execute, group or other right.
    EXPECT_EQ(key.permissions() &
                  ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());

    // A fresh start (no cached key) reads the same key from its file.
    SecretStore::setKeyFolder(QFileInfo(SecretStore::keyFilePath()).path());
    EXPECT_EQ(SecretStore::unprotect(stored, &ok), QStringLiteral("密码 p@ss"));
    EXPECT_TRUE(ok);
}

TEST_F(SecretStoreTest, KeyOpenToOthersIsMadePrivateWithOneWarning)
{
    RecordingLogSink log;
    const QString stored = SecretStore::protect(QStringLiteral("secret"));
    const QString folder = QFileInfo(SecretStore::keyFilePath()).path();
    QFile::setPermissions(SecretStore::keyFilePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                      QFile::ExeOther);
    SecretStore::setKeyFolder(folder); // a fresh start reads the key again

    bool ok = false;
    EXPECT_EQ(SecretStore::unprotect(stored, &ok), QStringLiteral("secret"));
    EXPECT_TRUE(ok);
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFileInfo(SecretStore::keyFilePath()).permissions() & others, QFile::Permissions());
    EXPECT_EQ(QFileInfo(folder).permissions() & others, QFile::Permissions());
    // Both the file and its folder were too open, yet they share a single warning.
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_EQ(log.lines[0].colour, LogColour::Purple);
    EXPECT_TRUE(log.lines[0].text.startsWith(QStringLiteral("警告：密码密钥的访问权限过宽")));

    SecretStore::setKeyFolder(folder);
    EXPECT_EQ(SecretStore::unprotect(stored), QStringLiteral("secret"));
    EXPECT_EQ(log.lines.size(), 1) << "a private key gives no further warning";
}

TEST_F(SecretStoreTest, OlderPlainValuesAndDamagedValues)
{
    struct Case
    {
        QString stored;
        QString expected;
        bool ok;
    };
    const QString good = SecretStore::protect(QStringLiteral("secret"));
    // Flip one character in the middle of the cipher text (the last ones may be Base64 padding bits).
    QString flipped = good;
    // The place is counted from the end of the prefix. Swapping A and B keeps the text valid
    // Base64, so the failure comes from the changed content and not from decoding.
    const int at = SecretStore::Prefix.size() + 20;
    flipped[at] = flipped[at] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    // A value without the prefix is returned as it stands with ok true. "AAAA" is valid Base64 but
    // decodes to just three bytes.
    const Case cases[] = {
        {QStringLiteral("plainpass"), QStringLiteral("plainpass"), true},
        {QString(), QString(), true},
        {good, QStringLiteral("secret"), true},
        {flipped, QString(), false},
        {SecretStore::Prefix + QStringLiteral("not base64!"), QString(), false},
        {SecretStore::Prefix + QStringLiteral("AAAA"), QString(), false},
    };
    for (const Case &c : cases) {
        // Starting from the opposite of the expected result catches a call that leaves ok unset.
        bool ok = !c.ok;
        EXPECT_EQ(SecretStore::unprotect(c.stored, &ok), c.expected) << c.stored.toStdString();
        EXPECT_EQ(ok, c.ok) << c.stored.toStdString();
    }
}

TEST_F(SecretStoreTest, AnotherUsersKeyCannotOpenTheValue)
{
    const QString stored = SecretStore::protect(QStringLiteral("secret"));
    SecretStore::setKeyFolder(m_dir.path() + QStringLiteral("/other"));
    // Without this call the new folder would hold no key, and the test would cover a missing key
    // instead of a wrong one.
    SecretStore::protect(QStringLiteral("x")); // makes the other key
    bool ok = true;
    EXPECT_TRUE(SecretStore::unprotect(stored, &ok).isEmpty());
    EXPECT_FALSE(ok);
}

#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <ostream>

// A temporary program folder for one test: ovmain.sql from resources/, a fresh ov.sdb with its base row, an
// empty data.sdb and an Orvinta.ini, made the same way the build makes them. The program folder of the
// process points at it for the test's lifetime. Add `WithDataModule` to also open both databases through a
// TDM.
class TestProgramFolder
{
public:
    enum Option
    {
        Fresh = 0x0,
        OldVersion = 0x1,      // ov.sdb made from tests/fixtures/ov-3.0.9.sql: an older schema with rows
        WithDataModule = 0x2,  // create DM and connect both databases
        WithWordSegData = 0x4, // dll/wordseg with links to the built program's segmentation data
    };

    explicit TestProgramFolder(int options = Fresh);
    ~TestProgramFolder();

    bool isValid() const { return m_valid; }
    QString path() const; // with a trailing "/"
    QString file(const QString &name) const { return path() + name; }
    QString baseDb() const { return file(QStringLiteral("ov.sdb")); }
    QString dataDb() const { return file(QStringLiteral("data.sdb")); }
    QString schemaScript() const { return file(QStringLiteral("ovmain.sql")); }
    QString iniFile() const { return file(QStringLiteral("Orvinta.ini")); }

    // Copies the files of the built program folder (build/dist) that this folder lacks, the programs among
    // them, so the folder can be started as an installation of its own.
    bool copyProgram() const;

    // Runs SQL statements on a database file of the folder through a private connection; false on an error.
    bool exec(const QString &dbFile, const QString &script) const;
    // The first value of the first row a query gives on a database file, read through a private connection;
    // an invalid value when it gives none.
    QVariant value(const QString &dbFile, const QString &sql) const;

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
    class TDM *m_dm = nullptr;
};

// Writes bytes to a file, replacing it; false when it cannot be written.
bool writeTestFile(const QString &path, const QByteArray &bytes);

// A file that a link in a program folder leads to: whether it is there, its mode and what it holds, taken
// without following a link, so that a test can tell that nothing reached it through the link.
struct FileState
{
    bool exists = false;
    unsigned mode = 0;
    QByteArray bytes;

    static FileState of(const QString &path);
    friend bool operator==(const FileState &, const FileState &) = default;
    friend void PrintTo(const FileState &state, std::ostream *out)
    {
        if (!state.exists)
            *out << "nothing";
        else
            *out << "mode " << std::oct << state.mode << std::dec << ", " << state.bytes.size() << " bytes";
    }
};

#pragma once

#include <QString>

#include <sys/types.h>

// Files a download writes before they are put in place. A folder that others can write to may hold a
// symbolic link (or any other file) at the name a download is about to use; the routines here never write,
// change the mode of or rename anything but the regular file the download itself created, and never follow
// a link to do so.

// Which file a name led to when it was made: its device and inode. Renaming keeps both.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;

    bool isValid() const { return inode != 0; }
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

// An open file of the routines below: its mode, size and bytes are those of the file itself, whatever its
// name leads to later. Closed when the object goes.
class OpenedFile
{
public:
    ~OpenedFile() { close(); }
    OpenedFile(const OpenedFile &) = delete;
    OpenedFile &operator=(const OpenedFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Which file was opened (still known once it is closed).
    FileIdentity identity() const { return m_identity; }
    qint64 size() const;
    // Reads from offset without moving the write position (safe beside writes on another thread); the count
    // read, -1 on an error.
    qint64 readAt(char *data, qint64 size, qint64 offset) const;
    bool setMode(mode_t mode);
    // Takes every access of others away when its mode allows them any (KeepPrivate of files.h).
    bool keepPrivate(unsigned privateMode, bool *repaired);
    bool sync();
    // False when the file was not written whole (a failed close).
    bool close();

protected:
    OpenedFile() = default;
    // Takes the descriptor when it is a regular file (the identified one, when written is valid); otherwise
    // closes it. False then.
    bool adopt(int fd, const FileIdentity &written = {});

    int m_fd = -1;

private:
    FileIdentity m_identity;
};

// A file created new for writing, never opened through an existing name: whatever stands at the name (an
// old file, a leftover, a symbolic link) is removed first, then the file is created exclusively and without
// following a link.
class NewFile : public OpenedFile
{
public:
    explicit NewFile(const QString &path) : m_path(path) {}

    // Opened for reading and writing; mode before the umask. False when it cannot be made.
    bool create(mode_t mode = 0666);
    // Writes all of it; false on any error.
    bool write(const char *data, qint64 size);
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

// The identity of what path names, the link itself for a link; invalid when nothing is there.
FileIdentity IdentityOf(const QString &path);

// Whether path names, without following a link, a regular file: the identified one when written is valid.
bool IsWrittenFile(const QString &path, const FileIdentity &written);

// A file written earlier, opened again for reading only when its name leads, without a link, to that regular
// file (any regular file when written is invalid).
class WrittenFile : public OpenedFile
{
public:
    bool open(const QString &path, const FileIdentity &written);
    // The whole content; empty when it is larger than maxBytes or cannot be read (and *ok false).
    QByteArray readAll(qint64 maxBytes, bool *ok) const;
};

// Sets the mode on the regular file at path, opened without following a link (and only when it is the
// identified one, when written is valid).
bool SetModeOfWrittenFile(const QString &path, mode_t mode, const FileIdentity &written = {});

// Renames from over to in one step, only when from still is that regular file. A link standing at to is
// replaced, never followed.
bool RenameWrittenFile(const QString &from, const QString &to, const FileIdentity &written = {});

// What a run that did not end (the program was killed meanwhile) leaves at the names of its temporaries, and
// so what a later run clears there.
enum class Leftovers
{
    // Folders made from a template (QTemporaryDir) in the program folder, where only this program makes such
    // names: whatever stands at one goes, a folder with its content, anything else as it is. A link is
    // removed itself; nothing it leads to is touched.
    Folders,
    // Files made from a template (QTemporaryFile) in a folder the user chose, held with flock while they are
    // written: only the user's own regular files that no one holds go, with the journal files SQLite left
    // beside one. Nothing else at such a name is opened, locked or removed, and no link is followed.
    HeldFiles,
};

// Removes from folder the leftovers of the given kind at the names a template makes: pattern (where "*"
// stands for any text, so that the name of a target can be part of it) followed by the six letters or digits
// that fill "XXXXXX". No other entry of the folder is opened or removed, whatever its name or content.
void RemoveLeftoverTemporaries(const QString &folder, const QString &pattern, Leftovers kind);

#pragma once

#include <QString>

// One running copy per program folder: an exclusive flock on a lock file in the folder, held until the
// process ends. The descriptor is close-on-exec, so a program this one starts (the updater) does not hold the
// lock. Copies in different folders do not exclude each other.
// The lock file is the program's own regular file: a link at its name is never followed (nothing is made or
// locked where it leads), and neither a link nor any other kind of file there is taken or removed.
class SingleInstanceLock
{
public:
    enum class Result
    {
        Acquired,
        HeldElsewhere, // another copy runs from the same folder
        Unavailable,   // the lock file cannot be made (a read-only folder): no exclusion possible
        NotOwnFile,    // a link, or a file that is no plain regular one, stands at the name: left alone
    };

    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    Result acquire(const QString &lockFile);
    void release();

    // The lock file of a program folder (with its trailing "/").
    static QString lockFileOf(const QString &programFolder);

private:
    int m_fd = -1;
};

#pragma once

#include <QString>

// What a started program holds of its parent: a small program that records its open descriptors, and a pipe
// of the test that a child could inherit.

// Writes an executable script to path that, when started, records the descriptors it holds (as
// "ls -l /proc/<pid>/fd" lists them) in path + ".fds"; false when it cannot be written.
bool installDescriptorRecorder(const QString &path);
// The record of a recorder started from path, once it is there; empty when none came in time.
QString waitForDescriptorRecord(const QString &path, int waitMs = 10000);

// A pipe as one handed to this process would be: both ends inheritable. Closed when the object goes.
class InheritablePipe
{
public:
    InheritablePipe();
    ~InheritablePipe();
    InheritablePipe(const InheritablePipe &) = delete;
    InheritablePipe &operator=(const InheritablePipe &) = delete;

    bool isOpen() const { return m_ends[0] >= 0; }
    // How a descriptor list names it ("pipe:[<inode>]").
    QString name() const { return m_name; }

private:
    int m_ends[2] = {-1, -1};
    QString m_name;
};

// Expects a record to show the null device for standard input, output and error, and no end of the pipe.
void expectDetachedFromParent(const QString &record, const InheritablePipe &pipe);

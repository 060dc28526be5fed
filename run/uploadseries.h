#pragma once

#include "engine/data/articlejob.h"
#include "engine/net/curlsession.h"

#include <QString>

// What the FTP and the SFTP upload do alike (the series of attempts and the steps of one file), and what
// each protocol does its own way. Internal to the upload.
class UploadProtocol
{
public:
    virtual ~UploadProtocol() = default;

    virtual CurlSession &client() = 0;
    // Once per upload call, after the remote folder was found valid.
    virtual void start() {}
    // Makes the kept client fit the rule for a series: a connection of the same settings is reused, another
    // is closed, and a new one opened. False when none could be opened (the series fails).
    virtual bool connect() = 0;
    virtual bool openFolder(const QString &folder) = 0;
    // After a failed series: the next one starts on a new connection.
    virtual void close() = 0;
    // The hint when the server cannot tell a remote file's size.
    virtual QString verificationLostMessage() const = 0;
    // A failed file with attempts left: what changes for the next series, and its message.
    virtual void prepareRetry() = 0;
    // The success line's beginning.
    virtual QString successMessage(bool verifying, qint64 lastRemoteSize) const = 0;
};

// Runs the series of attempts over the article's files (last first) into the remote folder. True when
// every file is on the server (or skipped under forcepost); a stop that leaves files unsent gives false.
bool RunUploadSeries(UploadProtocol &protocol, TRDataFile &job, const TRDataPlan &plan,
                     const QString &remoteFolder);

// Waits the rule's delay between files and attempts, with the busy flag cleared meanwhile.
void PauseUpload(int delaySeconds);

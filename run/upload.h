#pragma once

#include "engine/data/articlejob.h"
#include "engine/text/json.h"

#include <QString>

class TXclftp;
class TXclsftp;

// The upload of an article's downloaded files to the user's server by FTP (optionally over TLS) or SFTP.
// One FTP client and one SFTP client are kept connected between articles and reused while the rule's
// settings stay the same. Each file is checked against the remote size where the server tells it: a
// complete file is skipped, a file this call cut off is resumed, any other is put whole; attempts are
// repeated after the rule's delay, and FTP can alternate between passive and active mode.

// The main window's upload: true at once when the collection rule downloads nothing, the publishing rule
// uploads nothing or the article has no files; otherwise the kept client of the other protocol is freed and
// the protocol's upload runs. The document is the article's page document (item references of the
// sub-folder template).
bool UploadArticleFiles(TRDataFile &job, const TRDataPlan &plan, const Json &document);
// Whether the article has files the upload would send (the rule downloads, the publishing rule uploads, and
// the article wrote or found files).
bool UploadHasWork(const TRDataFile &job);
bool FtpUploadFiles(TRDataFile &job, const TRDataPlan &plan, const Json &document);
bool SftpUploadFiles(TRDataFile &job, const TRDataPlan &plan, const Json &document);

// The remote folder of an upload: the rule's base folder with a leading "/", the expanded sub-folder after
// it, no trailing "/".
QString RemoteUploadFolder(const QString &pathfile, const QString &subFolder);
// Valid when shorter than 2 characters or made of "/" + name segments (no "\", ":", '"', "<", ">", "|").
bool IsValidRemoteFolder(const QString &folder);

// ---- the kept clients

// The kept clients, or nullptr before their first use (and after they were freed).
TXclftp *UploadFtpClient();
TXclsftp *UploadSftpClient();

// For Stop, the watchdog and the closing main window (the run control's AbortTransfers): ends a running
// transfer of either kept client at once and closes the SFTP connection. Nothing is freed, so a step that
// still uses a client finds it in place and fails its operation.
void AbortUploadTransfers();

// Frees both kept clients (the program's end, after its event loop). While an upload is running they are
// freed only when it returns.
void ReleaseUploadClients();

// Tests log in to their sshd with a key: the kept SFTP client uses this private key file instead of the
// password when it is not empty.
void setUploadSftpKeyFile(const QString &path);

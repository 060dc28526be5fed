#pragma once

#include <QString>

// The main program's side of keeping itself current: the check of the update descriptor (which also
// refreshes the updater ovrs), the start of ovrs, and the restart through ovrs after the event loop.
//
// The update server is Orvinta.ini [product] updateurl (scheme and host, https:// only; empty by default:
// no update server, no traffic); its descriptor lies at updateurl + "/update/" + program word + "update.inf"
// and holds "#product_ver=...#", "#updater_ver=...#", "#updater_size=...#" and "#updater_url=...#".
// product_ver is compared with the settings database's product version number as its decimal text (3038,
// not "3.3.5"). The descriptor and the updater file are trusted only with a good detached signature by
// [product] updatekey (engine/text/signature.h); the argument vector of ovrs is in
// engine/platform/updaterargs.h and its version marker in engine/platform/versionmarker.h.

// The four keys of a descriptor; a key that is missing, or a size that is not a non-negative 64-bit
// number once its "," are removed, is empty (updaterSize -1).
struct UpdateDescriptor
{
    QString productVer{};
    QString updaterVer{};
    qint64 updaterSize = -1;
    QString updaterUrl{};

    bool complete() const
    {
        return !productVer.isEmpty() && !updaterVer.isEmpty() && updaterSize >= 0 && !updaterUrl.isEmpty();
    }
};

// Takes the keys out of a descriptor's text: "#" + key + "=" + value + "#" anywhere in it, the value
// trimmed.
UpdateDescriptor ParseUpdateDescriptor(const QString &text);

// The whole check, with Working set for its duration (and its previous value given back): refuses before
// any traffic when no server is set, the server is not https:// or no signing key is set; fetches and
// verifies the descriptor, refreshes ovrs when the descriptor names a newer or another-sized one, raises
// the product version from Orvinta.ini, and starts ovrs in the given mode when product_ver is newer. Every
// outcome is a line in the work record; false when the check could not be made. mode: 1 automatic update
// (extra "/auto" in automatic mode), 2 started by the user.
bool CheckForUpdate(int mode, const QString &extraArgument, const QString &programWord);

// Starts ovrs (updaterFile in the program folder) with the argument vector of updaterargs.h, without
// waiting. Only a regular, executable file is started, never through a shell or another program; false,
// with the reason in *failure, when it is not or the start failed.
bool LaunchUpdater(int mode, const QString &updaterFile, const QString &programWord,
                   const QString &extraArgument, QString *failure = nullptr);

// Arms the restart through ovrs that the program's entry performs once the event loop has ended. False, and
// nothing armed, when ovrs carries no version marker or is no executable ("ovrs文件无效" in the work record)
// or something unexpected happened; callers close the main window only on true.
bool RequestRestart();

// The entry's part of the restart, after the event loop: when a restart is armed, starts ovrs in mode 0;
// a failed start is reported on standard error.
void RestartThroughUpdater();

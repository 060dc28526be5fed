#pragma once

#include <QString>

// Every rule for file names the program makes: escaping, checking a relative upload path, one safe name
// inside a folder, and a name that is still free there. A download makes its names safe with
// SafeFileComponent once; the address helpers (UrlFileName, PathFileName, ContentDispositionName) escape
// the names they return.

// A file name made safe: the characters a file name cannot hold and control characters become percent
// escapes, "", "." and ".." become a plain name, and a name over 255 bytes is shortened keeping its
// extension. Escaping an escaped name changes nothing.
QString EscapeFileName(const QString &text);
// Checks a relative upload path built from collected values: not blank, at most 250 characters, none of the
// characters '"', '*', ':', '<', '>', '?', '|' or control characters, no leading "/" or "\" and no ".." part.
bool IsValidFileName(const QString &text);
// A proposed or server-chosen name made one name inside its folder: blanks and control characters at the
// ends dropped, then escaped (so "/" and "\" cannot reach another folder); a name that is then empty, "."
// or ".." gives the fallback as it is.
QString SafeFileComponent(const QString &name, const QString &fallback);
// A name in folder that does not exist yet: base + ext, else base(1) + ext, base(2) + ext, ...; the rename
// mode of the downloads never overwrites a file. base is shortened where the whole would pass 255 bytes.
QString FreeFileName(const QString &folder, const QString &base, const QString &ext);

// A download is received into a transfer file (the final name + TransferSuffix) and takes its final name only
// when complete.
inline constexpr QLatin1StringView TransferSuffix("._tmp");
// The transfer file of a final name: the name shortened, never the suffix, so that the whole stays within
// 255 bytes.
QString TransferFileName(const QString &finalName);
// A final name that cannot be taken for a transfer file: a name ending with the transfer suffix (in any
// case) gets "_" after it ("a.jpg._tmp" gives "a.jpg._tmp_").
QString FinalFileName(const QString &name);

#pragma once

#include <QByteArray>
#include <QString>

// File names and extensions that a server's response proposes. The headers are one text, lines separated by
// CR LF or LF.

// The file name of the Content-Disposition header (quoted, bare or RFC 5987 extended form), decoded in the
// charset it names and made one safe file-name component; empty when the headers propose none.
QString ContentDispositionName(const QString &headers);

// The extension (with its ".") for the response's content type, or empty when the type is not known.
QString MimeTypeToExt(const QString &headers);

// The extension for a file's leading bytes (JPEG, BMP, GIF, PCX, PNG, PSD, TIFF, RAR), or empty.
QString SniffFileExt(const QByteArray &bytes);

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Text files the user keeps and edits by hand (word lists, dictionaries, rule texts). They may come from
// Windows tools in GBK or UTF-8, with or without a byte-order mark, with any line ends; what the program
// writes keeps to the form those tools read best.

// The text of a file's bytes: in the encoding of its byte-order mark, else as UTF-8 when the bytes are valid
// UTF-8, else as GBK.
QString DecodeTextFile(const QByteArray &bytes);

// The lines of a text split at CR LF, LF or CR; a line end at the very end gives no empty last line.
QStringList SplitTextLines(const QString &text);

// The whole file decoded as DecodeTextFile does; nullopt when it cannot be opened or read.
std::optional<QString> ReadUserTextFile(const QString &fileName);

// Writes the text with CR LF line ends, in GBK when every character converts, else in UTF-8 with a
// byte-order mark. The file is replaced at once or not at all (a failed write leaves the old file whole);
// its folder is created when missing. False, with the reason in *error, when it could not be written.
bool SaveUserTextFile(const QString &fileName, const QString &text, QString *error = nullptr);

#pragma once

#include <QString>

#include <optional>

// Text files the user keeps: word lists, dictionaries, rule texts saved from a window. They are written so
// that the editors of the user's other systems read them: GBK when the text converts without loss, else
// UTF-8 with a byte-order mark; every line break CR LF.

struct UserTextFile
{
    QString path;
    QString text;
    // Created readable and writable by the user only (0600), also when the file existed: for texts that
    // carry secrets, such as rule texts with their passwords.
    bool ownerOnly = false;
};

// Writes the whole file or nothing: the old file stays as it was when writing fails. On failure *error (when
// given) holds the reason.
bool WriteUserTextFile(const UserTextFile &file, QString *error = nullptr);

// The text of a file: by its byte-order mark (UTF-8, UTF-16), else as UTF-8 when the bytes are valid UTF-8,
// else as GBK. Line breaks are kept as the file has them. nullopt (and the reason) when it cannot be read.
std::optional<QString> ReadUserTextFile(const QString &path, QString *error = nullptr);

// The text with every line break (CR LF, a lone LF, a lone CR) written CR LF, as the program stores texts.
QString WithCrLf(const QString &text);

// The bytes WriteUserTextFile writes for a text, and the text ReadUserTextFile reads from bytes.
QByteArray UserTextFileBytes(const QString &text);
QString UserTextFromBytes(const QByteArray &bytes);

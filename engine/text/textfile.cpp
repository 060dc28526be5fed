/*
 * Turns the texts of the user's files into bytes and back. Writing runs through WithCrLf, then
 * UserTextFileBytes picks the encoding, and the bytes go out through a QSaveFile that replaces the
 * target only at its commit. Reading loads the whole file and lets UserTextFromBytes find the
 * encoding from the bytes alone. The functions share no state; the two byte functions need no
 * file.
 */
#include "engine/text/textfile.h"

#include "engine/text/codepage.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

QString WithCrLf(const QString &text)
{
    QString out;
    // Leaves room for one added CR per 16 units: 1600 units reserve 1700, and a text with more
    // lone breaks merely grows again.
    out.reserve(text.size() + text.size() / 16);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            out += QLatin1String("\r\n");
            // Takes the LF of a pair along with its CR, so CR LF stays one break, while CR CR LF
            // becomes two.
            if (i + 1 < size && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

QByteArray UserTextFileBytes(const QString &text)
{
    const QString lines = WithCrLf(text);
    bool ok = false;
    const QByteArray gbk = CodePage::encode(lines, CodePage::Ansi, true, &ok);
    // A character that GBK only approximates would come back as another one: UTF-8 then.
    if (ok && CodePage::decode(gbk, CodePage::Ansi, true) == lines)
        return gbk;
    // The mark lets UserTextFromBytes recognise UTF-8 at its first test, without trying the other
    // encodings.
    return QByteArrayLiteral("\xEF\xBB\xBF") + lines.toUtf8();
}

QString UserTextFromBytes(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool little = bytes.at(0) == '\xFF';
        QString text;
        text.reserve((bytes.size() - 2) / 2);
        // Bytes FF FE 41 00 give the unit 0x0041; an odd last byte is dropped.
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
            const auto a = uchar(bytes.at(i)), b = uchar(bytes.at(i + 1));
            text += QChar(char16_t(little ? (b << 8 | a) : (a << 8 | b)));
        }
        return text;
    }
    bool ok = false;
    const QString utf8 = CodePage::decode(bytes, CodePage::Utf8, true, &ok);
    if (ok)
        return utf8;
    return CodePage::decode(bytes, CodePage::Ansi, false);
}

bool WriteUserTextFile(const UserTextFile &file, QString *error)
{
    QSaveFile out(file.path);
    if (!out.open(QIODevice::WriteOnly)) {
        setError(error, out.errorString());
        return false;
    }
    // The mode is set on the new file before a byte of the text is in it.
    if (file.ownerOnly && ::fchmod(out.handle(), S_IRUSR | S_IWUSR) != 0) {
        out.cancelWriting();
        setError(error, QStringLiteral("无法设置文件权限：") + file.path);
        return false;
    }
    const QByteArray bytes = UserTextFileBytes(file.text);
    // A short write returns before commit(), so the temporary file is discarded and the old one
    // stays.
    if (out.write(bytes) != bytes.size() || !out.commit()) {
        setError(error, out.errorString());
        return false;
    }
    return true;
}

std::optional<QString> ReadUserTextFile(const QString &path, QString *error)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        setError(error, in.errorString());
        return std::nullopt;
    }
    const QByteArray bytes = in.readAll();
    // readAll() returns whatever it got, so only error() tells a failed read from an empty file.
    if (in.error() != QFileDevice::NoError) {
        setError(error, in.errorString());
        return std::nullopt;
    }
    return UserTextFromBytes(bytes);
}

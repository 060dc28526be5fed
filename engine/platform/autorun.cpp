/*
 * Creates or removes a desktop autostart entry for a program. SetAutorun derives the file name
 * from the program path, and entryText builds the content with each value escaped for the entry
 * format. Nothing is cached: the folder is worked out from the environment on each call.
 */
#include "engine/platform/autorun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {
// A value of type string: backslash and the control characters a line cannot hold are escaped.
QString stringValue(const QString &text)
{
    // Escaping line breaks keeps a title or path on its own line, so it cannot add further keys to
    // the entry.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString entryText(const AutorunEntry &entry)
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n");
    text += QStringLiteral("Name=") + stringValue(entry.title) + u'\n';
    text += QStringLiteral("Comment=") + stringValue(entry.programPath) + u'\n';
    // DesktopExecValue already applies the string escapes; a second pass through stringValue would
    // double its backslashes.
    text += QStringLiteral("Exec=") + DesktopExecValue(entry.programPath) + u'\n';
    text += QStringLiteral("Terminal=false\n"
                           "X-GNOME-Autostart-enabled=true\n");
    return text;
}
} // namespace

QString AutostartFolder()
{
    // An unset variable reads as empty and so takes the home folder default too.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // XDG base directories must be absolute: a relative one is ignored.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/autostart"));
}

QString AutostartFile(const QString &programPath)
{
    // The first 16 hex digits, 8 bytes of the hash, name the file. The path's exact text is
    // hashed, so disabling needs the same spelling that enabling used.
    const QByteArray hash = QCryptographicHash::hash(programPath.toUtf8(), QCryptographicHash::Sha256);
    return AutostartFolder() + QStringLiteral("/orvinta-") + QString::fromLatin1(hash.toHex().left(16)) +
           QStringLiteral(".desktop");
}

QString DesktopExecValue(const QString &programPath)
{
    // For /opt/a$b the quoting gives "/opt/a\$b" and the string escapes then "/opt/a\\$b". A
    // backslash in the path ends up as four.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : programPath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    // The string escapes apply before the quoting is read, so they go on top; field codes start with "%".
    return stringValue(quoted).replace(u'%', QStringLiteral("%%"));
}

bool SetAutorun(const AutorunEntry &entry, bool enabled)
{
    const QString file = AutostartFile(entry.programPath);
    // Disabling needs only the path; the title plays no part.
    if (!enabled)
        return !QFile::exists(file) || QFile::remove(file);
    if (!QDir().mkpath(AutostartFolder()))
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = entryText(entry).toUtf8();
    // After a short write commit is skipped, and QSaveFile then discards its temporary file,
    // leaving an existing entry as it was.
    return out.write(bytes) == bytes.size() && out.commit();
}

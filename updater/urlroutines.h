#pragma once

#include <QByteArray>
#include <QString>

// Addresses and the names of downloaded files, as the updater's download client needs them.
namespace ovrs {

// The last segment of the address's path with the query removed, not decoded; empty for an empty address
// or one without "/".
QString FileNameFromUrl(const QString &url);
// The name a "filename=" in the response headers proposes, trimmed and in lower case; empty without one.
QString FileNameFromDisposition(const QString &headers);
// The extension for the response's "Content-Type:" (parameters ignored, any case), from a table of 125
// types; empty for a type the table lacks or no type.
QString ExtFromContentType(const QString &headers);

// Percent-encodes what is not encoded yet: the path as UTF-8, each query name and value as GBK. A path or
// query piece that already holds escapes stays as it is.
QString EncodeUrl(const QString &url);
// Every byte other than ASCII letters, digits and ! # $ ' ( ) * , - . / : = ? @ _ as "%" and two upper-case
// hexadecimal digits.
QString PercentEncode(const QByteArray &bytes);

// Scheme, "://" and host; an address without a scheme is read as "http://" + address.
QString UrlRoot(const QString &url);
// The address up to and including its last "/" ("http://" put in front when it has no scheme); empty
// without "/".
QString UrlDir(const QString &url);
// An address tidied as copied from a page: "&amp;" (any case) to "&", "\/" and "/\" to "/", backslashes
// before the query to "/", a leading "file://localhost" and the character after it removed.
QString NormalizeUrl(const QString &url);

} // namespace ovrs

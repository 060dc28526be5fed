#pragma once

#include <QString>

// URLs, local paths and file names taken apart and put together. Pure functions: unusable input gives an
// empty result or the input unchanged, never an error.
//
// Local addresses: a page or file on this machine. One definition serves every check (IsLocalAddress): a
// "file:" URL in any case, a drive path ("c:/", "c:\"), a UNC path ("\\host\share") or an absolute path
// ("/x"), also with blanks before it. A local address is read only when it comes from the rule's own
// configuration or from a page that was itself local (LocalAddressAllowed). Links are resolved first:
// "/x.jpg" on a web page is root-relative and "//host/x" a network address, so neither is ever a file here.

// The parts of an FTP URL. Defaults: scheme "ftp", user "anonymous", password FtpAnonymousPassword, port
// "21", directory "/".
struct FtpUrlParts
{
    QString scheme;
    QString host;
    QString port;
    QString user;
    QString password;
    QString dir;
    QString fileName;
};

// The password sent for an anonymous FTP login (a placeholder address, never a real one).
extern QString FtpAnonymousPassword;

FtpUrlParts ParseFtpUrl(const QString &url);

// File names and extensions of download URLs and paths. Every name that comes out is one safe file-name
// component (see EscapeFileName).
QString UrlFileExt(const QString &url);
QString UrlFileName(const QString &url);
QString UrlFileNameRaw(const QString &url);
QString StripFileExt(const QString &name);
QString PathFileExt(const QString &path);
QString PathFileName(const QString &path);
QString StripFragment(const QString &url);
QString StripUrlSuffix(const QString &fileName);
// The name a file copied or fetched from a named source (a local file, an FTP file) gets in name mode
// nameType: 1 the proposed name plus the source's extension, 2 the source's name, 3 the source's name with
// the proposed name's extension, any other mode the proposed name. Callers make the result safe.
QString NameForMode(const QString &proposed, const QString &sourceName, int nameType);

// Scheme, root and folder of a page URL.
QString UrlScheme(const QString &url);
QString UrlSchemeColon(const QString &url);
QString UrlRoot(const QString &url);
QString UrlDir(const QString &url);
// An address composed on a page made absolute against the page's address: "//host/x" takes the page's
// scheme, "/x" its root, an address with a scheme or a drive path ("c:/x") stays, anything else (also an
// empty one) is taken from the page's folder. The address is used as given: callers tidy it first.
QString AbsolutePageAddress(const QString &base, const QString &address);

// The plain URL inside a "thunder://", "flashget://" or "qqdl://" link; other links come back unchanged.
QString DecodeDownloadLink(const QString &link);

// A URL tidied as copied from HTML (blanks, character references, "\/", line breaks, backslashes).
QString NormalizeUrl(const QString &url);
// The URL with its "./" and "../" segments resolved.
QString NormalizeUrlPath(const QString &url);

// The referer of a page request made absolute against the page URL.
QString AbsoluteReferer(const QString &pageUrl, const QString &referer);

// An "ftp://" or "ftps://" address, in any case.
bool IsFtpAddress(const QString &url);
// Starts with letters or digits followed by "://".
bool IsAbsoluteUrl(const QString &url);
// A drive letter, ":" and a slash or backslash (a path written on Windows).
bool IsDriveLetterPath(const QString &path);
// A local address by the one definition above, judged both as written and as the address is read
// (NormalizeUrl), so that no spelling is local to one check and a web address to another.
bool IsLocalAddress(const QString &address);
// Whether an address may be read. origin says where it came from: empty for the rule's own configuration,
// otherwise the address of the page it was found on. A local address is allowed only from the rule or from a
// local page.
bool LocalAddressAllowed(const QString &origin, const QString &address);
// A page address fit to resolve links against: trimmed, and empty when control characters (CR, LF, TAB) stay
// inside it, so that no base is made from a broken or forged address.
QString CleanPageAddress(const QString &pageUrl);

// The address without the user information ("user:password@") after its scheme; an address without a scheme
// comes back as it is. The user information is read as MaskUrlPassword reads it.
QString WithoutUserInfo(const QString &url);
// The address with the login of the page it was found on, when it names the page's own server (the same
// scheme, host and port) and carries no login of its own; otherwise the address as it is. Links on a page
// behind a login are stored without it (WithoutUserInfo) and get it back only when they are fetched.
QString WithPageLogin(const QString &address, const QString &pageUrl);
// The inverse: the address without the login of the page it was found on, when it carries exactly that login
// for the page's own server; otherwise the address as it is. WithPageLogin gives the login back.
QString WithoutPageLogin(const QString &address, const QString &pageUrl);

// An address with the password of its user information replaced by "***", for log lines. The user
// information is read as ParseFtpUrl reads it, so a password holding "#", "?", "@" or "/" is masked whole.
QString MaskUrlPassword(const QString &url);

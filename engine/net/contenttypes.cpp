/*
 * Maps a content type to the file extension for a download of that type by walking one constant
 * table from top to bottom. Both public functions ask inTable whether the chosen program's table
 * has a row, so the two tables share their rows and cannot drift apart. There is no state beyond
 * the constant rows, and nothing has to be called first.
 */
#include "engine/net/contenttypes.h"

#include <QLatin1StringView>

#include <array>
#include <utility>

namespace {

// The one row only the main program knows.
constexpr const char OfficeXml[] = "application/vnd.openxmlformats";

// The size is part of the type: more than 126 rows do not compile, while fewer leave pairs of null
// pointers at the end that ContentTypeCount would still count. Change this number and the counts
// in the header together with the rows. Types stand in lower case because the lookup compares them
// as they are. An extension may stand in several rows (".cdf" belongs to application/x-cdf and
// application/x-netcdf), so the table cannot be read backwards to a single type.
const std::array<std::pair<const char *, const char *>, 126> contentTypes = {{
    {"application/envoy", ".evy"},
    {"application/fractals", ".fif"},
    {"application/futuresplash", ".spl"},
    {"application/hta", ".hta"},
    {"application/internet-property-stream", ".acx"},
    {"application/mac-binhex40", ".hqx"},
    {"application/msword", ".doc"},
    {"application/oda", ".oda"},
    {"application/olescript", ".axs"},
    {"application/pdf", ".pdf"},
    {"application/pics-rules", ".prf"},
    {"application/pkcs10", ".p10"},
    {"application/pkix-crl", ".crl"},
    {"application/postscript", ".ps"},
    {"application/rtf", ".rtf"},
    {"application/set-payment-initiation", ".setpay"},
    {"application/set-registration-initiation", ".setreg"},
    {"application/vnd.openxmlformats", ".docx"},
    {"application/vnd.ms-excel", ".xls"},
    {"application/vnd.ms-outlook", ".msg"},
    {"application/vnd.ms-pkicertstore", ".sst"},
    {"application/vnd.ms-pkiseccat", ".cat"},
    {"application/vnd.ms-pkistl", ".stl"},
    {"application/vnd.ms-powerpoint", ".ppt"},
    {"application/vnd.ms-project", ".mpp"},
    {"application/vnd.ms-works", ".wps"},
    {"application/winhlp", ".hlp"},
    {"application/x-bcpio", ".bcpio"},
    {"application/x-cdf", ".cdf"},
    {"application/x-compress", ".z"},
    {"application/x-compressed", ".tgz"},
    {"application/x-cpio", ".cpio"},
    {"application/x-csh", ".csh"},
    {"application/x-director", ".dcr"},
    {"application/x-dvi", ".dvi"},
    {"application/x-gtar", ".gtar"},
    {"application/x-gzip", ".gz"},
    {"application/x-hdf", ".hdf"},
    {"application/x-internet-signup", ".ins"},
    {"application/x-iphone", ".iii"},
    {"application/x-javascript", ".js"},
    {"application/x-latex", ".latex"},
    {"application/x-msaccess", ".mdb"},
    {"application/x-mscardfile", ".crd"},
    {"application/x-msclip", ".clp"},
    {"application/x-msdownload", ".dll"},
    {"application/x-msmediaview", ".mvb"},
    {"application/x-msmetafile", ".wmf"},
    {"application/x-msmoney", ".mny"},
    {"application/x-mspublisher", ".pub"},
    {"application/x-msschedule", ".scd"},
    {"application/x-msterminal", ".trm"},
    {"application/x-mswrite", ".wri"},
    {"application/x-netcdf", ".cdf"},
    {"application/x-perfmon", ".pma"},
    {"application/x-pkcs12", ".p12"},
    {"application/x-pkcs7-certificates", ".p7b"},
    {"application/x-pkcs7-certreqresp", ".p7r"},
    {"application/x-pkcs7-mime", ".p7m"},
    {"application/x-pkcs7-signature", ".p7s"},
    {"application/x-sh", ".sh"},
    {"application/x-shar", ".shar"},
    {"application/x-shockwave-flash", ".swf"},
    {"application/x-stuffit", ".sit"},
    {"application/x-sv4cpio", ".sv4cpio"},
    {"application/x-sv4crc", ".sv4crc"},
    {"application/x-tar", ".tar"},
    {"application/x-tcl", ".tcl"},
    {"application/x-tex", ".tex"},
    {"application/x-texinfo", ".texi"},
    {"application/x-troff", ".roff"},
    {"application/x-troff-man", ".man"},
    {"application/x-troff-me", ".me"},
    {"application/x-troff-ms", ".ms"},
    {"application/x-ustar", ".ustar"},
    {"application/x-wais-source", ".src"},
    {"application/x-x509-ca-cert", ".cer"},
    {"application/ynd.ms-pkipko", ".pko"},
    {"application/zip", ".zip"},
    {"audio/basic", ".au"},
    {"audio/mid", ".mid"},
    {"audio/mpeg", ".mp3"},
    {"audio/x-aiff", ".aif"},
    {"audio/x-mpegurl", ".m3u"},
    {"audio/x-pn-realaudio", ".ram"},
    {"audio/x-wav", ".wav"},
    {"image/bmp", ".bmp"},
    {"image/cis-cod", ".cod"},
    {"image/gif", ".gif"},
    {"image/ief", ".ief"},
    {"image/png", ".png"},
    {"image/jpeg", ".jpg"},
    {"image/pipeg", ".jfif"},
    {"image/svg+xml", ".svg"},
    {"image/tiff", ".tiff"},
    {"image/x-cmu-raster", ".ras"},
    {"image/x-cmx", ".cmx"},
    {"image/x-icon", ".ico"},
    {"image/x-portable-anymap", ".pnm"},
    {"image/x-portable-bitmap", ".pbm"},
    {"image/x-portable-graymap", ".pgm"},
    {"image/x-portable-pixmap", ".ppm"},
    {"image/x-rgb", ".rgb"},
    {"image/x-xbitmap", ".xbm"},
    {"image/x-xpixmap", ".xpm"},
    {"image/x-xwindowdump", ".xwd"},
    {"message/rfc822", ".mht"},
    {"text/css", ".css"},
    {"text/h323", ".323"},
    {"text/html", ".html"},
    {"text/iuls", ".uls"},
    {"text/plain", ".txt"},
    {"text/richtext", ".rtx"},
    {"text/scriptlet", ".sct"},
    {"text/tab-separated-values", ".tsv"},
    {"text/webviewhtml", ".htt"},
    {"text/x-component", ".htc"},
    {"text/x-setext", ".etx"},
    {"text/x-vcard", ".vcf"},
    {"video/mpeg", ".mpeg"},
    {"video/quicktime", ".mov"},
    {"video/x-la-asf", ".lsf"},
    {"video/x-ms-asf", ".asf"},
    {"video/x-msvideo", ".avi"},
    {"video/x-sgi-movie", ".movie"},
    {"x-world/x-vrml", ".vrml"},
}};

// Judges a row of the table, not a name passed in by a caller: an unknown type would get true here
// as well.
bool inTable(const char *type, ContentTypeTable table)
{
    // The views compare characters. Comparing the two const char pointers would compare addresses,
    // and the row's literal and OfficeXml need not share one.
    return table == ContentTypeTable::MainProgram || QLatin1StringView(type) != QLatin1StringView(OfficeXml);
}

} // namespace

// The match is exact: "image/png" gives ".png", but "Image/PNG" or "text/html; charset=utf-8"
// gives an empty string, so the caller has to lower the case and cut off parameters first.
QString ExtensionOfContentType(const QString &type, ContentTypeTable table)
{
    for (const auto &[known, extension] : contentTypes) {
        // For the updater, "application/vnd.openxmlformats" matches its row but fails inTable; the
        // loop then runs to the end and the result is empty, as for an unknown type.
        if (type == QLatin1StringView(known) && inTable(known, table))
            return QString::fromLatin1(extension);
    }
    return {};
}

int ContentTypeCount(ContentTypeTable table)
{
    int count = 0;
    // Uses the same test as the lookup, so the number agrees with what can be found: 126 rows for
    // the main program, 126 - 1 = 125 for the updater.
    for (const auto &row : contentTypes)
        count += inTable(row.first, table) ? 1 : 0;
    return count;
}

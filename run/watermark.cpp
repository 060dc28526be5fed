/*
 * Puts the rule's logo on a downloaded picture and turns the result code into a log warning.
 * AddWatermark sorts out the cases that need no marking, then hands one request to MarkPictureFile
 * and returns its result as a plain number, which LogWatermarkResult can take.
 */
#include "run/watermark.h"

#include "engine/net/url.h"
#include "engine/platform/worklog.h"
#include "engine/text/random.h"
#include "run/picture/watermarkpaint.h"

#include <QStringList>

namespace {

bool hasPictureExtension(const QString &path)
{
    // Lower case lets ".JPG" match, and an extension with more text behind it is accepted too.
    const QString ext = UrlFileExt(path).toLower();
    for (const char *picture : {".jpg", ".jpeg", ".gif", ".bmp", ".png"}) {
        if (ext.contains(QLatin1String(picture)))
            return true;
    }
    return false;
}

} // namespace

int AddWatermark(const TRDataFile &job, const QString &path)
{
    const TRDataKey &rule = job.datakey;
    // Tested before the logo name, so a file that is not a picture never gives the
    // missing-settings warning.
    if (!rule.imgmark || !hasPictureExtension(path))
        return int(WatermarkResult::Done);
    if (rule.imgmarkfilename.isEmpty())
        return int(WatermarkResult::MissingSettings);
    // With imgwzrandom the position is drawn anew for each picture.
    const WatermarkRequest request{.picturePath = path,
                                   .logoPath = rule.imgmarkfilename,
                                   .position = rule.imgwzrandom ? RandomBelow(10) : rule.imgwz,
                                   .alpha = rule.imgalpha,
                                   .widthFactor = rule.logow,
                                   .heightFactor = rule.logoh};
    return int(MarkPictureFile(request));
}

void LogWatermarkResult(int result)
{
    // The index is the result code: the empty entry 0 keeps the numbers aligned, and codes outside
    // 1 to 6 log nothing.
    static const QStringList warnings = {QString(),
                                         QStringLiteral("警告：水印参数不全"),
                                         QStringLiteral("警告：找不到需要加水印的图片"),
                                         QStringLiteral("警告：找不到水印标志图片"),
                                         QStringLiteral("警告：图片格式异常，无法加水印"),
                                         QStringLiteral("警告：水印标志图片格式异常，无法加水印"),
                                         QStringLiteral("警告：水印处理失败")};
    if (result > 0 && result < warnings.size())
        AddWorkLog(WorkView::Info, warnings.at(result), LogColour::Purple);
}

/*
 * Converts the stored and file forms of an intermediate rule into what the editor shows, and back.
 * The functions are free of shared state: bad stored values fall back to a usable default, while
 * file reading reports failure through its result. ReadMarkPicture gives the image that
 * MarkPreviewImage then draws.
 */
#include "windows/rulekey/keyrule.h"

#include "engine/data/grouptree.h"
#include "engine/text/json.h"
#include "engine/text/textfile.h"
#include "run/picture/picturefile.h"
#include "run/picture/watermarkpaint.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>

namespace {
constexpr int ChessSquare = 8;
const QColor ChessGrey(0xcc, 0xcc, 0xcc);
} // namespace

bool ReadImgwzRandom(const QString &configs)
{
    Json object;
    if (configs.isEmpty() || !JsonText::parseObject(configs, &object))
        return false;
    return JsonText::readBool(object, "imgwzrandom");
}

QString WriteKeyConfigs(const QString &stored, bool imgwzrandom)
{
    Json configs;
    if (stored.isEmpty() || !JsonText::parseObject(stored, &configs))
        JsonText::parseObject(defaultConfigs(QStringLiteral("key")), &configs);
    // Set after either parse, so the new switch overrides the value held by the stored text or the
    // template.
    configs["imgwzrandom"] = imgwzrandom;
    return JsonText::write(configs);
}

int WatermarkPosition(const QVariant &imgwz)
{
    bool number = false;
    // A NULL turns into an empty text, which toInt refuses; "7" gives 7, while "10" parses but
    // fails the range test and gives 5.
    const int position = imgwz.toString().toInt(&number);
    return number && position >= 1 && position <= 9 ? position : CentrePosition;
}

int WordListLines(int blockCount, bool lastLineEmpty)
{
    // The text "a", "b" with a closing line break has 3 blocks, the last one empty, and counts 2;
    // an empty memo has 1 empty block and counts 0.
    return std::max(blockCount - (lastLineEmpty ? 1 : 0), 0);
}

std::optional<QString> ReadWordList(const QString &path, QString *error)
{
    // Tested before reading, so an oversized file is never loaded. A missing file has size 0 here
    // and is left to ReadUserTextFile to refuse.
    if (QFileInfo(path).size() > MaxWordListBytes) {
        if (error)
            *error = QStringLiteral("文件超过16MB");
        return std::nullopt;
    }
    std::optional<QString> text = ReadUserTextFile(path, error);
    if (!text)
        return std::nullopt;
    // CR LF must go first: replacing single CRs first would turn one Windows line break into two
    // LFs and add empty entries.
    return text->replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

bool WriteWordList(const QString &path, const QString &memoText, QString *error)
{
    return WriteUserTextFile({.path = path, .text = WithCrLf(memoText)}, error);
}

QImage MarkPreviewImage(const QImage &mark, int alpha, const QSize &size)
{
    QImage preview(size, QImage::Format_ARGB32_Premultiplied);
    preview.fill(Qt::white);
    {
        // The block ends this painter before PaintWatermark gets the same image, as a paint device
        // takes one active painter at a time.
        QPainter painter(&preview);
        // Rows start alternately at x = 0 and x = 8 and step by 16, which leaves the white squares
        // between the grey ones.
        for (int y = 0; y < size.height(); y += ChessSquare)
            for (int x = (y / ChessSquare % 2) * ChessSquare; x < size.width(); x += 2 * ChessSquare)
                painter.fillRect(x, y, ChessSquare, ChessSquare, ChessGrey);
    }
    if (mark.isNull())
        return preview;
    QImage shown = mark;
    // Shrinks but never enlarges: a 400x100 mark in a 200x200 view becomes 200x50 and starts at
    // (0, 75).
    if (mark.width() > size.width() || mark.height() > size.height())
        shown = mark.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QPoint origin((size.width() - shown.width()) / 2, (size.height() - shown.height()) / 2);
    PaintWatermark(preview, shown, origin, alpha);
    return preview;
}

QImage ReadMarkPicture(const QString &path)
{
    Picture picture;
    // Every refusal ends in a null image, which MarkPreviewImage answers with the bare chessboard,
    // so a caller needs no separate error path.
    if (path.isEmpty() || !QFileInfo::exists(path) || !ReadPicture(path, picture))
        return QImage();
    return picture.image;
}

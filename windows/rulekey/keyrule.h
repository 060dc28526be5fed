#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QVariant>

#include <optional>

// The parts of an intermediate rule the editor keeps outside plain columns: configs, the watermark's
// position, the synonym word list as a file, and the preview of the mark.

// Whether configs asks for a random watermark position (false for an empty text or one that is no object).
bool ReadImgwzRandom(const QString &configs);
// The configs text to store: the stored object with "imgwzrandom" set (other members stay), or the template
// when the stored text is empty or no object.
QString WriteKeyConfigs(const QString &stored, bool imgwzrandom);

// The position button a stored imgwz checks: 1 to 9 as stored, anything else (NULL, 0, 10) the centre, 5.
int WatermarkPosition(const QVariant &imgwz);
inline constexpr int CentrePosition = 5;

// The lines "共计：" counts for a memo of so many lines (blocks): an empty last line, the one after a last
// line break or the only line of an empty list, is no line.
int WordListLines(int blockCount, bool lastLineEmpty);

// A word list read from a file the user chose (by its byte-order mark, else UTF-8, else GBK): the text as a
// memo shows it (lines joined by LF); nullopt and the reason when it cannot be read or is too large to edit.
std::optional<QString> ReadWordList(const QString &path, QString *error = nullptr);
// Writes the memo's lines to the file (GBK when lossless, else UTF-8 with a byte-order mark; CR LF).
bool WriteWordList(const QString &path, const QString &memoText, QString *error = nullptr);
// The largest word list file the editor loads into its memo: a memo of more takes seconds to fill and the
// rewriter reads the whole list for every article.
inline constexpr qint64 MaxWordListBytes = 16 * 1024 * 1024;

// The preview of a watermark mark: the mark over a white-and-grey chessboard of the size, drawn with the
// opacity alpha (0-255) on top of its own alpha, shrunk to fit when larger and centred. A null mark gives the
// chessboard alone.
QImage MarkPreviewImage(const QImage &mark, int alpha, const QSize &size);
// The mark as the watermark step reads it (by content, within the step's memory limit); a null image when
// the file is missing, not a picture or too large.
QImage ReadMarkPicture(const QString &path);

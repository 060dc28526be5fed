// The plain parts of the intermediate-rule editor: configs, the watermark position, the word list as a file
// and its line count, and the preview of the mark.
#include "engine/text/codepage.h"
#include "support/pictures.h"
#include "support/programfolder.h"
#include "windows/rulekey/keyrule.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Calls the functions behind the editor directly with strings, temporary files and images made in
// memory, and compares the results exactly, except for blended colours, which may differ by two.
// The tests share no state: each builds its own input, and the temporary directories vanish with
// their test. Word lists are checked both as raw bytes and by reading back what was written, so
// reading and writing have to agree.
TEST(KeyRule, ConfigsGetTheTemplateForEmptyOrBrokenTextAndKeepOtherMembers)
{
    // Empty text, an array and text that is no JSON all give the bare template. In an object only
    // imgwzrandom is replaced, and keep stays with its value and place.
    const std::pair<const char *, const char *> cases[] = {
        {"", R"({"imgwzrandom":true})"},
        {"[]", R"({"imgwzrandom":true})"},
        {"x", R"({"imgwzrandom":true})"},
        {R"({"keep":"水印","imgwzrandom":""})", R"({"keep":"水印","imgwzrandom":true})"},
    };
    for (const auto &[stored, written] : cases)
        EXPECT_EQ(WriteKeyConfigs(QString::fromUtf8(stored), true), QString::fromUtf8(written)) << stored;
    EXPECT_TRUE(ReadImgwzRandom(QStringLiteral(R"({"imgwzrandom":true})")));
    // An empty string as the value reads as false, like a text that is no object.
    EXPECT_FALSE(ReadImgwzRandom(QStringLiteral(R"({"imgwzrandom":""})")));
    EXPECT_FALSE(ReadImgwzRandom(QStringLiteral("[]")));
}

TEST(KeyRule, PositionsOutsideOneToNineShowTheCentre)
{
    // 0 and 10 lie just outside the range, 1 and 9 on its edges. A number stored as text counts,
    // so "3" gives 3, while "x" and a null value fall back to 5.
    const std::pair<QVariant, int> cases[] = {
        {QVariant(), 5},          {0, 5}, {10, 5}, {-1, 5}, {1, 1}, {9, 9}, {QStringLiteral("3"), 3},
        {QStringLiteral("x"), 5},
    };
    for (const auto &[stored, shown] : cases)
        EXPECT_EQ(WatermarkPosition(stored), shown) << stored.toString().toStdString();
}

TEST(KeyRule, LinesCountAsAMemoShowsThem)
{
    // The first argument counts the pieces between line breaks, the second says whether the last
    // piece is empty. Two words with a break after each make three pieces, the last one empty, and
    // so two lines.
    EXPECT_EQ(WordListLines(1, true), 0) << "an empty list";
    EXPECT_EQ(WordListLines(1, false), 1);
    EXPECT_EQ(WordListLines(3, true), 2) << "a last line break adds no line";
    EXPECT_EQ(WordListLines(3, false), 3);
}

TEST(KeyRule, WordListsAreReadInTheirEncodingAndWrittenAsGbkWhenLossless)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString words = QStringLiteral("中国=中华=华夏\r\n美丽=漂亮\r\n");
    const struct
    {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"utf8.txt", words.toUtf8()},
        {"bom.txt", QByteArray("\xEF\xBB\xBF") + words.toUtf8()},
        {"gbk.txt", CodePage::encode(words, CodePage::Ansi, true)},
    };
    for (const auto &file : files) {
        const QString path = dir.filePath(QString::fromLatin1(file.name));
        ASSERT_TRUE(writeTestFile(path, file.bytes));
        // All three encodings must give the same text: no byte order mark, plain line feeds, and
        // the last line break kept.
        EXPECT_EQ(ReadWordList(path), std::optional<QString>(QStringLiteral("中国=中华=华夏\n美丽=漂亮\n")))
            << file.name;
    }

    const QString gbk = dir.filePath(QStringLiteral("out.txt"));
    ASSERT_TRUE(WriteWordList(gbk, QStringLiteral("中国=中华\n美丽=漂亮")));
    QFile written(gbk);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Line feeds become carriage return and line feed, and no break is added after the last line.
    EXPECT_EQ(written.readAll(),
              CodePage::encode(QStringLiteral("中国=中华\r\n美丽=漂亮"), CodePage::Ansi, true));
    written.close();
    const QString utf8 = dir.filePath(QStringLiteral("emoji.txt"));
    // GBK has no code for this emoji, so the list must be written in another encoding. Reading it
    // back shows that nothing was lost.
    ASSERT_TRUE(WriteWordList(utf8, QStringLiteral("笑=😀")));
    EXPECT_EQ(ReadWordList(utf8), std::optional<QString>(QStringLiteral("笑=😀")));

    QString error;
    // A missing file gives an empty optional and a message, which tells it apart from an empty
    // list.
    EXPECT_FALSE(ReadWordList(dir.filePath(QStringLiteral("missing.txt")), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(KeyRule, ThePreviewShowsTheMarkWithItsOpacityOverTheChessboard)
{
    // Left half opaque red, right half red at half its own alpha.
    QImage mark(20, 10, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            mark.setPixelColor(x, y, QColor(255, 0, 0, x < 10 ? 255 : 128));
    const QSize size(100, 100);
    // The mark is centred: (100 - 20) / 2 = 40 and (100 - 10) / 2 = 45. View column 45 is
    // therefore mark column 5, and column 55 is mark column 15, in the right half.
    const QPoint opaque(45, 50); // inside the mark's left half (the mark sits at 40,45)
    const QPoint halfClear(55, 50);
    const QImage full = MarkPreviewImage(mark, 255, size);
    EXPECT_EQ(full.pixelColor(opaque), QColor(255, 0, 0));
    // Half the red over the chessboard's grey square (204) there.
    const QColor blended = full.pixelColor(halfClear);
    // Alpha 128 of 255 is slightly more than half, giving about 229.6 red and 101.6 green, hence
    // the tolerance around 229 and 102.
    EXPECT_NEAR(blended.red(), (255 + 204) / 2, 2);
    EXPECT_NEAR(blended.green(), 204 / 2, 2);
    EXPECT_EQ(blended.alpha(), 255);
    // With opacity 0 the pixel must equal the bare chessboard, which a null mark gives.
    const QImage none = MarkPreviewImage(mark, 0, size);
    EXPECT_EQ(none.pixelColor(opaque), MarkPreviewImage(QImage(), 255, size).pixelColor(opaque));
    // A mark larger than the view is shrunk to fit.
    QImage wide(400, 100, QImage::Format_ARGB32);
    wide.fill(Qt::blue);
    const QImage fitted = MarkPreviewImage(wide, 255, size);
    // 400 by 100 shrinks to 100 by 25 and sits centred, from about row 37 to row 62. Row 50 is
    // inside the mark and row 10 is above it.
    EXPECT_EQ(fitted.pixelColor(0, 50), QColor(Qt::blue));
    EXPECT_NE(fitted.pixelColor(0, 10), QColor(Qt::blue));
}

TEST(KeyRule, MarksThatCannotBeReadGiveNoPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    const QString text = dir.filePath(QStringLiteral("text.png"));
    const QString good = dir.filePath(QStringLiteral("good.png"));
    // 20000 by 20000 pixels would take 1.6 GB at four bytes each, so such a picture is expected to
    // be refused.
    ASSERT_TRUE(writeTestFile(huge, pngDeclaring(20000, 20000)));
    ASSERT_TRUE(writeTestFile(text, "not a picture"));
    ASSERT_TRUE(writeTestFile(good, encodeImage(testPicture(8, 6), "png")));
    EXPECT_TRUE(ReadMarkPicture(huge).isNull());
    EXPECT_TRUE(ReadMarkPicture(text).isNull());
    EXPECT_TRUE(ReadMarkPicture(dir.filePath(QStringLiteral("gone.png"))).isNull());
    EXPECT_TRUE(ReadMarkPicture(QString()).isNull());
    // A readable picture keeps its size, so the null results above do not come from refusing
    // everything.
    EXPECT_EQ(ReadMarkPicture(good).size(), QSize(8, 6));
}

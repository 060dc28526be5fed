// The intermediate-rule editor on a program folder of its own, driven with real clicks and keys.
#include "windows/rulekey/frm_pz_mg.h"

#include "engine/text/codepage.h"
#include "support/pictures.h"
#include "windows/ruleeditorfixture.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>

#include <cstring>

namespace {

// Drives the intermediate-rule editor with clicks and keys and compares what its fields show with
// what the rule_key table holds. SetUp seeds one group and rule 5; a test may change the row or
// write files first, then calls open() to load them. Reading a column with stored() before and
// after Btn_do, Btn_ok or Btn_cancel separates values written at once from edits still pending.
// File dialogs take their result from files.answers, which has to be filled before the click that
// opens them, and messages() returns the texts of the message boxes.
class IntermediateRuleEditorTest : public RuleEditorTest<TFrm_pz_mg>
{
protected:
    void SetUp() override
    {
        RuleEditorTest::SetUp();
        // The tests depend on details of this row: blanks and an empty line in both key_title and
        // key_content, two synword lines, a NULL imgwz and '[]' as configs. Tidying any of them
        // here would leave the saving and position tests with nothing to observe.
        ASSERT_TRUE(sql(QStringLiteral(
            "insert into glist(g_id,g_name,g_type) values(1,'过滤','key');"
            "insert into "
            "rule_key(id,name,g_id,key_title,key_content,mg_title,mg_content,synword,imgwz,imgalpha,"
            "configs) values(5,'新闻过滤',1,'  足球 '||char(13,10)||char(13,10)||'篮球',"
            "' 进球 '||char(13,10)||char(13,10)||'比分','广告','',"
            "'中国=中华=华夏'||char(13,10)||'美丽=漂亮',null,200,'[]');")));
        // Has to equal the id inserted above, since the tests read rule 5 as the one on show after
        // open().
        BaseSettings.recmg = 5;
    }
};

} // namespace

TEST_F(IntermediateRuleEditorTest, TheWindowItsPagesAndHelp)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("中间配置"));
    EXPECT_EQ(window->size(), QSize(834, 563));
    EXPECT_EQ(field<QLabel>("DBname")->text(), QStringLiteral("新闻过滤"));
    EXPECT_EQ(field<QToolButton>("btn_addmg")->text(), QStringLiteral("新建规则"));
    screenshots(QStringLiteral("frm_pz_mg"));
}

TEST_F(IntermediateRuleEditorTest, HelpIconsOfEveryPage)
{
    open();
    const struct
    {
        const char *page;
        const char *icon;
        const char *title;
    } helps[] = {
        {"关键词", "Image2", "帮助：中间配置-关键词"},   {"敏感词", "Image1", "帮助：中间配置-敏感词"},
        {"伪原创", "Image4", "帮助：中间配置-替换词表"}, {"伪原创", "Image3", "帮助：中间配置-词条使用数"},
        {"伪原创", "Image5", "帮助：中间配置-段落乱序"}, {"水印设置", "Image6", "帮助：水印设置"},
    };
    for (const auto &help : helps) {
        showPage(QString::fromUtf8(help.page));
        click(field<QToolButton>(help.icon));
        ASSERT_NE(TFrm_help::current(), nullptr) << help.icon;
        EXPECT_EQ(TFrm_help::current()->title(), QString::fromUtf8(help.title));
    }
    // The loop leaves the help of its last row current, so this check belongs to "Image6" and that
    // row has to stay last.
    EXPECT_TRUE(TFrm_help::current()->text().contains(QStringLiteral("GIF")));
}

TEST_F(IntermediateRuleEditorTest, SavingTidiesThreeListsAndKeepsTheBodyKeywordsAsTyped)
{
    open();
    EXPECT_EQ(field<QLabel>("Lsynwordnum")->text(), QStringLiteral("共计：2"));
    showPage(QStringLiteral("敏感词"));
    // Four lines go in: a padded word, an empty line, a line of blanks and a second word. The save
    // trims each line and then drops the empty ones, so two remain, joined by CRLF.
    retype(field<QPlainTextEdit>("mgcontent"), QStringLiteral(" 违规 \n\n  \n赌博"));
    click(field<QPushButton>("Btn_ok"));
    // Gives the event loop 20 ms, so that a close finished only after the click is seen as well.
    QTest::qWait(20);
    EXPECT_FALSE(window->isVisible()) << "its save has no check that fails";
    // This list was not touched here, so the tidying belongs to the save itself and not to an edit
    // of the field.
    EXPECT_EQ(stored("rule_key", "key_title", 5).toString(), QStringLiteral("足球\r\n篮球"));
    EXPECT_EQ(stored("rule_key", "key_content", 5).toString(), QStringLiteral(" 进球 \r\n\r\n比分"))
        << "untouched, blanks and empty lines kept";
    EXPECT_EQ(stored("rule_key", "mg_content", 5).toString(), QStringLiteral("违规\r\n赌博"));
    EXPECT_EQ(stored("rule_key", "configs", 5).toString(), QStringLiteral(R"({"imgwzrandom":false})"))
        << "the template in place of []";
    EXPECT_EQ(BaseSettings.recmg, 5);
}

TEST_F(IntermediateRuleEditorTest, APositionIsWrittenAloneAndCancelDropsTheOtherEdits)
{
    open();
    showPage(QStringLiteral("水印设置"));
    EXPECT_TRUE(field<QRadioButton>("RBWZ5")->isChecked()) << "imgwz NULL shows the centre";
    click(field<QCheckBox>("DBimgmark"));
    click(field<QRadioButton>("RBWZ9"));
    // Read before any save button is pressed: the position goes to its column with the click,
    // while the tick set just before it does not.
    EXPECT_EQ(stored("rule_key", "imgwz", 5).toInt(), 9);
    EXPECT_EQ(stored("rule_key", "imgmark", 5).toInt(), 0) << "still pending";
    click(field<QPushButton>("Btn_cancel"));
    EXPECT_EQ(stored("rule_key", "imgmark", 5).toInt(), 0);
    EXPECT_EQ(stored("rule_key", "imgwz", 5).toInt(), 9);

    // 0 and 10 match no position and fall back to the centre button; 3 shows its own. Each value
    // is set in the table and the window opened again, because the buttons are filled on loading.
    for (const char *imgwz : {"0", "10", "3"}) {
        ASSERT_TRUE(sql(QStringLiteral("update rule_key set imgwz=%1 where id=5").arg(QLatin1String(imgwz))));
        open();
        // strcmp gives 0 only for equal texts, so "0" and "10" select RBWZ5 and "3" selects RBWZ3.
        EXPECT_TRUE(field<QRadioButton>(std::strcmp(imgwz, "3") ? "RBWZ5" : "RBWZ3")->isChecked()) << imgwz;
    }
}

TEST_F(IntermediateRuleEditorTest, ThePictureIsChosenPreviewedAndItsAlphaWrittenOnLeaving)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The format needs an alpha channel, or the clear half painted below would come out opaque.
    QImage mark(40, 40, QImage::Format_ARGB32);
    mark.fill(QColor(0, 0, 255, 255));
    for (int y = 0; y < 40; ++y)
        for (int x = 20; x < 40; ++x)
            mark.setPixelColor(x, y, QColor(0, 0, 255, 0)); // the right half clear
    const QString logo = dir.filePath(QStringLiteral("logo.png"));
    ASSERT_TRUE(writeTestFile(logo, encodeImage(mark, "png")));

    open();
    showPage(QStringLiteral("水印设置"));
    auto *preview = field<MarkPreview>("ImgView");
    EXPECT_TRUE(preview->mark().isNull());

    files.answers = {logo};
    click(field<QPushButton>("btn_imgpath"));
    EXPECT_EQ(field<QLineEdit>("DBimgmarkfilename")->text(), logo);
    // The row holds an imgalpha of 200, yet the bar stands at 255 once a picture has been picked.
    EXPECT_EQ(field<QSlider>("Alphabar")->value(), 255);
    // The mark sits in the middle of the view: its opaque half blue, its clear half the chessboard.
    const QImage shown = preview->grab().toImage();
    const QPoint middle(preview->width() / 2, preview->height() / 2);
    // A mark 40 pixels wide reaches 20 to each side of the middle, so 10 to the left hits its
    // opaque column 10 and 10 to the right its clear column 30. Pure blue has a red part of 0,
    // which is why red above 200 proves the background.
    EXPECT_EQ(shown.pixelColor(middle - QPoint(10, 0)), QColor(Qt::blue));
    EXPECT_GT(shown.pixelColor(middle + QPoint(10, 0)).red(), 200);

    // The bar moved with the keys changes the preview; leaving the bar writes imgalpha alone.
    auto *bar = field<QSlider>("Alphabar");
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_PageDown);
    // The step of the key is not assumed; the value is read back and compared with the column
    // later.
    const int alpha = bar->value();
    ASSERT_LT(alpha, 255);
    // At 255 this pixel had no red at all. Red above 0 but below 255 means that blue and
    // background are mixed.
    EXPECT_LT(preview->grab().toImage().pixelColor(middle - QPoint(10, 0)).red(), 255);
    EXPECT_GT(preview->grab().toImage().pixelColor(middle - QPoint(10, 0)).red(), 0);
    // The click takes the focus from the bar, and that triggers the write of imgalpha. The tick
    // itself waits for Btn_do and shows up in configs below.
    click(field<QCheckBox>("CBimgwzrandom"));
    EXPECT_EQ(stored("rule_key", "imgalpha", 5).toInt(), alpha);
    EXPECT_EQ(stored("rule_key", "imgmarkfilename", 5).toString(), QString()) << "the name stays pending";
    click(field<QPushButton>("Btn_do"));
    EXPECT_EQ(stored("rule_key", "imgmarkfilename", 5).toString(), logo);
    EXPECT_EQ(stored("rule_key", "configs", 5).toString(), QStringLiteral(R"({"imgwzrandom":true})"));

    // A cancelled dialog stores the empty name.
    files.answers = {std::nullopt};
    click(field<QPushButton>("btn_imgpath"));
    EXPECT_EQ(field<QLineEdit>("DBimgmarkfilename")->text(), QString());
    EXPECT_TRUE(preview->mark().isNull());
    click(field<QPushButton>("Btn_do"));
    EXPECT_EQ(stored("rule_key", "imgmarkfilename", 5).toString(), QString());
}

TEST_F(IntermediateRuleEditorTest, PicturesThatCannotBeShownLeaveThePreviewEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    const QString text = dir.filePath(QStringLiteral("note.png"));
    // At four bytes a pixel, 20000 by 20000 would need 1.6 GB once decoded. The second file has a
    // picture's name but plain text in it, and the third name in the loop is never created.
    ASSERT_TRUE(writeTestFile(huge, pngDeclaring(20000, 20000)));
    ASSERT_TRUE(writeTestFile(text, "not a picture"));
    for (const QString &name : {huge, text, dir.filePath(QStringLiteral("gone.png"))}) {
        ASSERT_TRUE(
            sql(QStringLiteral("update rule_key set imgmarkfilename=%1 where id=5").arg(quoted(name))));
        open();
        EXPECT_EQ(field<QLineEdit>("DBimgmarkfilename")->text(), name);
        EXPECT_TRUE(field<MarkPreview>("ImgView")->mark().isNull()) << name.toStdString();
    }
    // The loop covered names loaded from the row; this takes the same oversized file through the
    // dialog.
    files.answers = {huge};
    click(field<QPushButton>("btn_imgpath"));
    EXPECT_TRUE(field<MarkPreview>("ImgView")->mark().isNull());
}

TEST_F(IntermediateRuleEditorTest, WordListsAreImportedWholeAndExported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString utf8 = dir.filePath(QStringLiteral("utf8.txt"));
    const QString gbk = dir.filePath(QStringLiteral("gbk.txt"));
    ASSERT_TRUE(writeTestFile(utf8, QStringLiteral("好=佳\r\n快=迅速=飞快\r\n慢=\r\n").toUtf8()));
    ASSERT_TRUE(writeTestFile(gbk, CodePage::encode(QStringLiteral("大=巨\r\n小=微"), CodePage::Ansi, true)));

    open();
    showPage(QStringLiteral("伪原创"));
    auto *words = field<QPlainTextEdit>("Synword");
    files.answers = {utf8};
    click(field<QPushButton>("btn_login"));
    // The CRLF after the last entry leaves an empty fourth line that is not counted, while "慢="
    // counts although nothing follows its equals sign: 3 in all.
    EXPECT_EQ(words->toPlainText(), QStringLiteral("好=佳\n快=迅速=飞快\n慢=\n"));
    EXPECT_EQ(field<QLabel>("Lsynwordnum")->text(), QStringLiteral("共计：3"));
    files.answers = {gbk};
    click(field<QPushButton>("btn_login"));
    EXPECT_EQ(words->toPlainText(), QStringLiteral("大=巨\n小=微")) << "the whole list replaced";
    EXPECT_EQ(field<QLabel>("Lsynwordnum")->text(), QStringLiteral("共计：2"));
    EXPECT_TRUE(field<QPushButton>("Btn_do")->isEnabled());

    const QString out = dir.filePath(QStringLiteral("out.txt"));
    files.answers = {out};
    click(field<QPushButton>("RzButton1"));
    ASSERT_FALSE(files.dialogs.isEmpty());
    EXPECT_EQ(files.dialogs.last().request.proposal, QStringLiteral("伪原创词表.txt"));
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The export turns the editor's line feeds into CRLF and adds none at the end, so the bytes
    // equal those of the imported gbk.txt.
    EXPECT_EQ(written.readAll(), CodePage::encode(QStringLiteral("大=巨\r\n小=微"), CodePage::Ansi, true));

    // The separator is stored trimmed when the field is left.
    auto *split = field<QLineEdit>("wordsplit");
    retype(split, QStringLiteral(" | "));
    leave(split);
    EXPECT_EQ(split->text(), QStringLiteral("|"));
    click(field<QPushButton>("Btn_do"));
    EXPECT_EQ(stored("rule_key", "wordsplit", 5).toString(), QStringLiteral("|"));
    EXPECT_EQ(stored("rule_key", "synword", 5).toString(), QStringLiteral("大=巨\r\n小=微"));
}

TEST_F(IntermediateRuleEditorTest, AWordListOfThirtyMegabytesIsRefusedWithAMessage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString big = dir.filePath(QStringLiteral("big.txt"));
    QByteArray line = QStringLiteral("旧词=新词=另一个新词\r\n").toUtf8();
    // One line takes 31 bytes in UTF-8, so the division gives 1014750 repeats and 31457250 bytes,
    // far above the 16 MB named in the message.
    ASSERT_TRUE(writeTestFile(big, line.repeated(30 * 1024 * 1024 / line.size())));
    open();
    showPage(QStringLiteral("伪原创"));
    files.answers = {big};
    click(field<QPushButton>("btn_login"));
    EXPECT_EQ(messages(), QStringList{QStringLiteral("词表导入失败：文件超过16MB")});
    // The refusal comes before the list is replaced: the seeded two lines and their count are
    // still there.
    EXPECT_EQ(field<QPlainTextEdit>("Synword")->toPlainText(), QStringLiteral("中国=中华=华夏\n美丽=漂亮"));
    EXPECT_EQ(field<QLabel>("Lsynwordnum")->text(), QStringLiteral("共计：2"));
}

TEST_F(IntermediateRuleEditorTest, ImportWithoutASelectionAsksForAGroup)
{
    ASSERT_TRUE(sql(QStringLiteral("delete from rule_key; delete from glist;")));
    open();
    EXPECT_EQ(window->tree()->topLevelItemCount(), 0);
    window->tree()->setFocus();
    // With the tables emptied nothing can be selected in the tree, so the shortcut ends at the
    // group message.
    QTest::keyClick(window->tree(), Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(messages(), QStringList{QStringLiteral("请选择方案组")});
}

// The plain parts of the publishing-rule editor: the parameter grid's check and stored form, the configs and
// TransLang writers and readers, the language lists, and the small text rules of its fields.
#include "engine/text/json.h"
#include "windows/rulepost/postconfigs.h"
#include "windows/rulepost/postparams.h"

#include <gtest/gtest.h>

namespace {
// CheckParaRows compares row names with these four, so the tests below trigger a rule simply by
// naming a row "title", "body", "url" or "files". A row named "tag" or "note" matches none of them
// and goes through the general checks alone.
const ParaNameFields Names{.ptitle = QStringLiteral("title"),
                           .pcontent = QStringLiteral("body"),
                           .psurl = QStringLiteral("url"),
                           .pfiles = QStringLiteral("files")};

// Builds the expected stored text without the code under test: name mark, value, closing mark,
// CRLF after each row. The names must already be trimmed and the rows not blank, because nothing
// is cleaned here.
QString blocks(const QList<ParaRow> &rows)
{
    QString text;
    // Passing both texts to one arg() call replaces the placeholders in a single pass. Two chained
    // calls would search the inserted name again, and a "%2" inside it would be taken for a
    // placeholder.
    for (const ParaRow &row : rows)
        text += QStringLiteral("<@%1@>%2<@/%1@>\r\n").arg(row.name, row.value);
    return text;
}
} // namespace

TEST(ParameterGrid, SavesNamesTrimmedValuesAsTheyAreAndDropsBlankRows)
{
    // Rows 1 and 3 are blank once trimmed, in the name and in the value, so they are dropped
    // instead of being reported. Row 0 has blanks around both parts, to show that the two are
    // treated differently.
    const ParaSave saved = CheckParaRows({{QStringLiteral(" tag "), QStringLiteral("  新闻  ")},
                                          {QString(), QStringLiteral("  ")},
                                          {QStringLiteral("title"), QStringLiteral("<[标题]>")},
                                          {QStringLiteral("  "), QString()}},
                                         Names);
    ASSERT_TRUE(saved.ok) << saved.message.toStdString();
    // The name list ends each name with CRLF, the last one too, and holds the trimmed "tag".
    EXPECT_EQ(saved.paralist, QStringLiteral("tag\r\ntitle\r\n"));
    // The value keeps its two blanks on either side; trimming it here would change what the user
    // typed.
    EXPECT_EQ(saved.paralistvalue,
              QStringLiteral("<@tag@>  新闻  <@/tag@>\r\n<@title@><[标题]><@/title@>\r\n"));
    // Deleting row 1 first would move row 3 up to index 2, and the second deletion would then hit
    // the wrong row.
    EXPECT_EQ(saved.blankRows, (QList<int>{3, 1})) << "highest first, as the grid deletes them";
    // What is stored reads back as it was in the grid.
    const QList<ParaRow> read = ParaRowsFromColumn(saved.paralistvalue);
    // A fatal check, because at(0) and at(1) below need both rows to exist.
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read.at(0).value, QStringLiteral("  新闻  "));
    EXPECT_EQ(read.at(1).name, QStringLiteral("title"));
}

// Each case but one holds a single fault. The one with two faults, a nameless row 0 and an empty
// title in row 1, expects row 1, which fixes the order in which the rows are judged.
TEST(ParameterGrid, StopsAtTheLastFaultyRowWithItsMessageAndCell)
{
    struct Case
    {
        const char *what;
        QList<ParaRow> rows;
        const char *message;
        // Zero-based index into rows, the cell the editor can jump to together with column.
        int row;
        ParaSave::Column column;
    };
    // A nameless row is a fault as soon as it has a value; with both parts empty it would merely
    // be blank. The title, body and address rows need a value that is more than blanks. The marks
    // are refused because the stored column is split at them: "a<@/tag@>b" in row "tag" would end
    // its block after "a". The closing mark counts in any letter case.
    const Case cases[] = {
        {"value without a name",
         {{QStringLiteral("a"), QStringLiteral("1")}, {QString(), QStringLiteral("x")}},
         "发布项参数名不能为空，请修改",
         1,
         ParaSave::NameColumn},
        {"the file list even with a value",
         {{QStringLiteral("files"), QStringLiteral("x")}},
         "文件列表参数不能在此设置，请修改",
         0,
         ParaSave::NameColumn},
        {"an empty title",
         {{QStringLiteral("title"), QStringLiteral("  ")}},
         "参数标题的取值不能为空，请修改",
         0,
         ParaSave::ValueColumn},
        {"an empty body",
         {{QStringLiteral("body"), QString()}},
         "参数正文的取值不能为空，请修改",
         0,
         ParaSave::ValueColumn},
        {"an empty address",
         {{QStringLiteral("url"), QString()}},
         "参数文章网址的取值不能为空，请修改",
         0,
         ParaSave::ValueColumn},
        {"the last faulty row first",
         {{QString(), QStringLiteral("x")}, {QStringLiteral("title"), QString()}},
         "参数标题的取值不能为空，请修改",
         1,
         ParaSave::ValueColumn},
        {"a value holding its own closing mark",
         {{QStringLiteral("tag"), QStringLiteral("a<@/tag@>b")}},
         "参数“tag”的取值含有参数的存储标记，请修改",
         0,
         ParaSave::ValueColumn},
        {"the closing mark in another case",
         {{QStringLiteral("tag"), QStringLiteral("a<@/TAG@>b")}},
         "参数“tag”的取值含有参数的存储标记，请修改",
         0,
         ParaSave::ValueColumn},
        {"the separator of the stored blocks",
         {{QStringLiteral("tag"), QStringLiteral("a<%~%>b")}},
         "参数“tag”的取值含有参数的存储标记，请修改",
         0,
         ParaSave::ValueColumn},
        {"an imported name with a mark character",
         {{QStringLiteral("a<b"), QStringLiteral("1")}},
         "参数名不能含有“% < > = / \\ ' ,”等符号",
         0,
         ParaSave::NameColumn},
    };
    for (const Case &c : cases) {
        const ParaSave saved = CheckParaRows(c.rows, Names);
        EXPECT_FALSE(saved.ok) << c.what;
        // The messages are UTF-8 literals held as plain char pointers, so they are decoded
        // explicitly before the comparison.
        EXPECT_EQ(saved.message, QString::fromUtf8(c.message)) << c.what;
        EXPECT_EQ(saved.row, c.row) << c.what;
        EXPECT_EQ(saved.column, c.column) << c.what;
    }
}

TEST(ParameterGrid, ATitleRowWithAValueIsStoredAndAValueMayHoldOtherMarks)
{
    // Neither value holds its own row's closing mark or the block separator: "<@x@>" sits in the
    // row "note", and "<%r=1-9%>" is a different mark. The line break inside the second value must
    // survive as well.
    const QList<ParaRow> rows = {{QStringLiteral("title"), QStringLiteral("<%r=1-9%> 自定义")},
                                 {QStringLiteral("note"), QStringLiteral("<@x@>行一\r\n行二")}};
    const ParaSave saved = CheckParaRows(rows, Names);
    ASSERT_TRUE(saved.ok) << saved.message.toStdString();
    EXPECT_EQ(saved.paralistvalue, blocks(rows));
}

TEST(ParameterGrid, ExportTextSeparatesRowsAndIsTrimmed)
{
    // Unlike the stored form, the separator line stands between rows and not after the last.
    // Trimming the whole text also takes the blank at the end of "x ", which is the final
    // character.
    EXPECT_EQ(ParaRowsText(
                  {{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("x ")}}),
              QStringLiteral("a=1\r\n<%~%>\r\nb=x"));
    // The comma is refused in a parameter name, while IsRefusedPostName further down accepts
    // "a,b"; the two rules are not interchangeable.
    EXPECT_TRUE(IsRefusedParaName(QStringLiteral("a,b")));
    EXPECT_TRUE(IsRefusedParaName(QStringLiteral("a\\b")));
    EXPECT_FALSE(IsRefusedParaName(QStringLiteral("正文_2")));
}

TEST(PostConfigs, WritesTheTemplateForEmptyOrBrokenTextAndKeepsOtherMembers)
{
    // The blanks around the folder are there to be trimmed on writing. syncookies and usesftp are
    // left at their defaults, which the expected texts show as false.
    const PostConfigs values{.filesubpath = QStringLiteral("  <[time=yyyy/mm/]> "), .useftps = true};
    struct Case
    {
        QString stored;
        QString written;
    };
    // The comparison is on text, so the order of the members counts as much as their values.
    const QString fromTemplate = QStringLiteral(
        R"({"filesubpath":"<[time=yyyy/mm/]>","syncookies":false,"useftps":true,"usesftp":false})");
    // Empty text, a JSON array and text that is no JSON all start from the template. An object is
    // edited in place: "other" stays first, usesftp and filesubpath keep their positions with new
    // values, and the missing syncookies and useftps are added at the end.
    const Case cases[] = {
        {QString(), fromTemplate},
        {QStringLiteral("[]"), fromTemplate},
        {QStringLiteral("x"), fromTemplate},
        {QStringLiteral(R"({"other":"中文","usesftp":true,"filesubpath":"old"})"),
         QStringLiteral(
             R"({"other":"中文","usesftp":false,"filesubpath":"<[time=yyyy/mm/]>","syncookies":false,)"
             R"("useftps":true})")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WritePostConfigs(c.stored, values), c.written) << c.stored.toStdString();
}

TEST(PostConfigs, ReadsTheOldSubFolderOnlyWithoutConfigs)
{
    // Indexed by the old mode number, so entry 1 is what mode 1 gives. Modes 0 and 5 give no
    // sub-folder.
    const char *const legacy[] = {
        "", "<[time=yyyy/mm/]>", "<[time=yyyymm/dd/]>", "<[time=yyyy/mm/dd/]>", "<[time=yyyy/mmdd/]>", ""};
    for (int mode = 0; mode <= 5; ++mode)
        EXPECT_EQ(ReadPostConfigs(QString(), mode).filesubpath, QString::fromLatin1(legacy[mode])) << mode;
    // Mode 1 would give "<[time=yyyy/mm/]>" if the text were empty. Text that is present but
    // broken does not fall back to the mode.
    EXPECT_EQ(ReadPostConfigs(QStringLiteral("x"), 1).filesubpath, QString()) << "broken text clears";
    // The switches are also accepted as strings: "1" reads as true and "" as false. Mode 1 is
    // passed again to show that the stored folder wins over it.
    const PostConfigs read = ReadPostConfigs(
        QStringLiteral(R"({"filesubpath":"<[分类]>","syncookies":"1","useftps":true,"usesftp":""})"), 1);
    EXPECT_EQ(read.filesubpath, QStringLiteral("<[分类]>"));
    EXPECT_TRUE(read.syncookies);
    EXPECT_TRUE(read.useftps);
    EXPECT_FALSE(read.usesftp);
}

TEST(PostConfigs, TransLangHasTheTwoCodesAndAnEmptyItems)
{
    EXPECT_EQ(WriteTransLang({QStringLiteral("zh-CN"), QStringLiteral("zh-TW")}),
              QStringLiteral(R"({"slang":"zh-CN","dlang":"zh-TW","items":""})"));
    EXPECT_EQ(WriteTransLang({}), QStringLiteral(R"({"slang":"","dlang":"","items":""})"));
    // The text has no "items" member, so a reader that insisted on it would fail here.
    const std::optional<TransChoice> read = ReadTransLang(QStringLiteral(R"({"slang":"en","dlang":"ja"})"));
    // Must stop the test on failure, since the next line dereferences the optional.
    ASSERT_TRUE(read);
    EXPECT_EQ(read->dlang, QStringLiteral("ja"));
    EXPECT_FALSE(ReadTransLang(QString()));
    EXPECT_FALSE(ReadTransLang(QStringLiteral("[]")));
}

TEST(PostConfigs, LanguageListsInTheirOrder)
{
    // The argument is the service number. Services 0, 1 and 3 have lists, while 2 gives a null
    // pointer, so a caller has to test the result before using it.
    const TranslationLanguages *google = LanguagesOfService(0);
    ASSERT_NE(google, nullptr);
    // The exact sizes also guard the fixed positions below: 80 and 81 are the last two entries of
    // a target list of 82. Positions matter because a moved entry would pair a caption with
    // another code.
    ASSERT_EQ(google->source.size(), 81);
    ASSERT_EQ(google->target.size(), 82);
    EXPECT_EQ(google->source.at(0).code, QString());
    EXPECT_EQ(google->source.at(1).code, QStringLiteral("zh-CN"));
    EXPECT_EQ(google->source.at(2).caption, QStringLiteral("英语"));
    EXPECT_EQ(google->source.at(7).code, QStringLiteral("et")) << "爱沙尼亚语";
    EXPECT_EQ(google->target.at(80).code, QStringLiteral("zh-CN"));
    EXPECT_EQ(google->target.at(81).code, QStringLiteral("zh-TW"));
    const TranslationLanguages *youdao = LanguagesOfService(1);
    ASSERT_NE(youdao, nullptr);
    EXPECT_EQ(youdao->source.at(4).code, QStringLiteral("kr"));
    EXPECT_EQ(youdao->target.last().caption, QStringLiteral("中文"));
    const TranslationLanguages *local = LanguagesOfService(3);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->target.at(1).code, QStringLiteral("zh-TW"));
    EXPECT_EQ(LanguagesOfService(2), nullptr);
}

TEST(PostConfigs, ServerLosesOneLeadingSchemeAndNamesRefuseTheMarkCharacters)
{
    const std::pair<const char *, const char *> servers[] = {
        {"SFTP://h", "h"},
        {"ftps://h", "h"},
        {"ftp://h", "h"},
        {"Http://h/x", "h/x"},
        {"https://h", "h"},
        {"h/ftp://x", "h/ftp://x"},
        {"ftp://ftp://h", "ftp://h"},
        {"sftps://h", "sftps://h"},
        {"host", "host"},
    };
    for (const auto &[typed, kept] : servers)
        EXPECT_EQ(TidiedFtpServer(QString::fromLatin1(typed)), QString::fromLatin1(kept)) << typed;
    for (const char *name : {"a<b", "a>", "a=b", "a/b", "a@b", "100%", "it's"})
        EXPECT_TRUE(IsRefusedPostName(QString::fromLatin1(name))) << name;
    // An empty name passes this check, so it looks at characters only and a missing name has to be
    // caught elsewhere.
    for (const char *name : {"title", "a-b_c", "a,b", ""})
        EXPECT_FALSE(IsRefusedPostName(QString::fromLatin1(name))) << name;
}

#include "engine/data/settings.h"
#include "engine/net/curltransfer.h"
#include "engine/rules/pageconfig.h"
#include "run/attachmentnames.h"
#include "run/attachments.h"
#include "run/itemtrim.h"
#include "support/httpserver.h"
#include "support/installers.h"
#include "support/netfixtures.h"
#include "support/pictures.h"
#include "support/printers.h"
#include "support/programfolder.h"
#include "support/recording.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace {

TEST(AttachmentNames, PublicAddressesCarryEveryNameTheServerKeeps)
{
    const QString base = QStringLiteral("http://site.example/files/");
    struct Case
    {
        QString name;
        QString address;
    } cases[] = {
        {"p5709080706.jpg", base + "p5709080706.jpg"},
        {"a%2ab%3f, #1.jpg", base + "a%252ab%253f%2C%20%231.jpg"},
        {"x\"y'<z>?.png", base + "x%22y%27%3Cz%3E%3F.png"},
        {QStringLiteral("图片 1.gif"), base + QStringLiteral("图片%201.gif")},
        {QStringLiteral("tab\tname.bmp"), base + "tab%09name.bmp"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PublicFileAddress(base, c.name), c.address) << c.name.toStdString();

    // The codes line is real JSON, whatever the address holds.
    EXPECT_EQ(CodeLine(QStringLiteral("HTTP://X/A\"B.JPG"), QStringLiteral("http://s/1.jpg")),
              QStringLiteral(R"({"code":"http://x/a\"b.jpg","file":"http://s/1.jpg"})"));
    TRDataFile job;
    job.datapost.Urlfile = QStringLiteral("http://site.example/files");
    job.subuppath = QStringLiteral("2024/");
    EXPECT_EQ(UploadBase(job), QStringLiteral("http://site.example/files/2024/"));
    job.datapost.Urlfile.clear();
    EXPECT_EQ(UploadBase(job), QStringLiteral("2024/"));
    EXPECT_EQ(NameStamp(QDateTime(QDate(2024, 3, 9), QTime(8, 7, 6))), QStringLiteral("09080706"));
}

TEST(AttachmentNames, SubFoldersStayInsideTheDownloadFolder)
{
    struct Case
    {
        QString expanded;
        bool ok;
        QString folder;
    } cases[] = {
        {"", true, ""},
        {"x", true, "x/"},
        {"/x", true, "x/"},
        {"\\a\\b", true, "a/b/"},
        {"2024/03", true, "2024/03/"},
        {"../x", false, ""},
        {"a/../../x", false, ""},
        {"a:b", false, ""},
        {"//x", false, ""},
        {"a/..", false, ""},
        {"c*?", false, ""},
    };
    for (const Case &c : cases) {
        bool ok = false;
        const QString folder = DownloadSubFolder(c.expanded, &ok);
        EXPECT_EQ(ok, c.ok) << c.expanded.toStdString();
        if (c.ok) {
            EXPECT_EQ(folder, c.folder) << c.expanded.toStdString();
        }
    }
    EXPECT_EQ(RemoteSubFolder(QStringLiteral("\\up\\2024")), QStringLiteral("up/2024/"));
    EXPECT_EQ(RemoteSubFolder(QString()), QString());
}

TEST(AttachmentNames, AddressesAreRewrittenInOnePassLongestFirst)
{
    const QStringList codes = {CodeLine("http://x/a.jpg", "http://up/1.jpg"),
                               CodeLine("http://x/a.jpg?big=1", "http://up/2.jpg"),
                               CodeLine("up/1.jpg", "http://wrong/")};
    EXPECT_EQ(RewriteAddresses(
                  QStringLiteral("<img src=\"HTTP://X/A.JPG?big=1\"> <img src='http://x/a.jpg'>"), codes),
              QStringLiteral("<img src=\"http://up/2.jpg\"> <img src='http://up/1.jpg'>"));
    EXPECT_EQ(RewriteAddresses(QStringLiteral("no addresses"), codes), QStringLiteral("no addresses"));
    EXPECT_EQ(RewriteAddresses(QStringLiteral("x"), {QStringLiteral("not json")}), QStringLiteral("x"));
}

TEST(ItemTrim, EachMatchTrimmedAndEmptyOnesDropped)
{
    EXPECT_EQ(TrimItemValue(QStringLiteral("  a b \r\n")), QStringLiteral("a b"));
    EXPECT_EQ(TrimItemValue(QStringLiteral(" a #-0-#   \t #-0-# b　")), QStringLiteral("a#-0-#b"));
    EXPECT_EQ(TrimItemValue(QStringLiteral("#-0-# #-0-#")), QString());
}

// An attachment site on loopback: pictures under /img/, a dynamic download, a Content-Disposition name, a
// missing file, an HTML page posing as a picture and a redirect to an FTP server. Every request is counted.
class AttachmentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir().mkpath(ftpRoot.path());
        writeTestFile(ftpRoot.filePath("remote.jpg"), jpeg);
        auto &s = server.server();
        s.Get(R"(/img/(.+))", [this](const httplib::Request &request, httplib::Response &response) {
            count(request.path);
            const QString name = QString::fromStdString(request.matches[1]);
            const char *format = name.endsWith(".png")   ? "png"
                                 : name.endsWith(".gif") ? "gif"
                                 : name.endsWith(".bmp") ? "bmp"
                                                         : "jpeg";
            const QByteArray bytes = name.endsWith(".png")   ? png
                                     : name.endsWith(".gif") ? animatedGif()
                                     : name.endsWith(".bmp") ? encodeImage(testPicture(20, 10), "bmp")
                                                             : jpeg;
            response.set_content(bytes.toStdString(), std::string("image/") + format);
        });
        s.Get("/download", [this](const httplib::Request &request, httplib::Response &response) {
            count(request.path);
            if (request.has_param("cd"))
                response.set_header("Content-Disposition", "attachment; filename=\"a*b?, #1.jpg\"");
            const bool named = request.has_param("cd");
            response.set_content((named ? jpeg : png).toStdString(), named ? "image/jpeg" : "image/png");
        });
        s.Get("/missing.jpg", [this](const httplib::Request &request, httplib::Response &response) {
            count(request.path);
            response.status = 404;
        });
        s.Get("/page.jpg", [this](const httplib::Request &request, httplib::Response &response) {
            count(request.path);
            response.set_content("<html>not a picture</html>", "image/jpeg");
        });
        s.Get("/toftp.jpg", [this](const httplib::Request &request, httplib::Response &response) {
            count(request.path);
            response.set_redirect(
                QStringLiteral("ftp://files:secret1@127.0.0.1:%1/remote.jpg").arg(ftp.port()).toStdString());
        });
        server.start();

        runState().NetAttempts = 1;
        runState().ReadTimeoutSeconds = 10;
        job.id = 57;
        job.posttime = QDateTime(QDate(2024, 3, 9), QTime(8, 7, 6));
        job.datacj.down = true;
        job.datacj.filetype = QStringLiteral("jpg\r\ngif\r\npng\r\nbmp");
        job.datacj.filedownsign = QStringLiteral("src|data\\-src");
        job.datacj.filedownurl = QStringLiteral("download?");
        job.datapost.Urlfile = QStringLiteral("http://site.example/files");
        plan.filepath = folder.path();
        plan.prename = QStringLiteral("p");
        plan.samefile = 0;
    }
    void TearDown() override { closeIdleConnections(); }

    void count(const std::string &path)
    {
        std::lock_guard lock(mutex);
        ++requests[path];
    }
    int requestsFor(const std::string &path)
    {
        std::lock_guard lock(mutex);
        return requests[path];
    }
    QString url(const QString &path) const { return server.url(path); }

    // A document of one page at pageUrl with the items given (name, flags, value).
    static Json document(const QString &pageUrl, const QList<TPageItem> &items)
    {
        Json itemObjects = Json::object();
        for (const TPageItem &item : items) {
            Json object = PageConfig::ItemToJson(item);
            object["value"] = item.value.toStdString();
            itemObjects[item.name.toStdString()] = object;
        }
        Json page = Json::object();
        page["url"] = pageUrl.toStdString();
        page["items"] = itemObjects;
        Json doc = Json::object();
        doc["内容页"] = page;
        return doc;
    }
    static TPageItem bodyItem(const QString &value)
    {
        TPageItem item;
        item.name = QStringLiteral("正文");
        item.isdown = true;
        item.value = value;
        return item;
    }
    static TPageItem listItem(const QString &value, const QString &extension = QString())
    {
        TPageItem item;
        item.name = QStringLiteral("附件");
        item.isurl = true;
        item.extname = extension;
        item.value = value;
        return item;
    }
    static QString valueOf(const Json &doc, const char *item)
    {
        return QString::fromStdString(doc["内容页"]["items"][item]["value"].get<std::string>());
    }
    QString stampedName(int n, const QString &ext) const
    {
        return QStringLiteral("p570908070") + QString::number(6) + QString::number(n) + ext;
    }

    RunStateGuard runStateGuard;
    ServicesGuard servicesGuard;
    Installed<int> noProxy{BaseSettings.isproxy, 4};
    RecordingLogSink log;
    QTemporaryDir folder;
    QTemporaryDir ftpRoot;
    const QByteArray jpeg = encodeImage(testPicture(40, 30), "jpeg", 85);
    const QByteArray png = encodeImage(testPicture(20, 10), "png");
    FtpTestServer ftp{ftpRoot.path(), QStringLiteral("files"), QStringLiteral("secret1")};
    LoopbackHttpServer server;
    std::mutex mutex;
    std::map<std::string, int> requests;
    TRDataFile job;
    TRDataPlan plan;
};

TEST_F(AttachmentsTest, ManyTagsOverFewAddressesDownloadEachOnceAndRewriteEveryTag)
{
    QString body;
    for (int i = 0; i < 2000; ++i)
        body += QStringLiteral("<p><img alt=\"%1\" src=\"%2\" /></p>\r\n")
                    .arg(i)
                    .arg(url(QStringLiteral("/img/%1.jpg").arg(i % 10)));
    TPageItem second = bodyItem(QStringLiteral("<img data-src='%1'>").arg(url("/img/3.jpg")));
    second.name = QStringLiteral("摘要");
    Json doc = document(url("/article"), {bodyItem(body), second});

    EXPECT_TRUE(DownloadArticleFiles(doc, job, plan));
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(requestsFor(QStringLiteral("/img/%1.jpg").arg(k).toStdString()), 1) << k;
    const QString rewritten = valueOf(doc, "正文");
    EXPECT_FALSE(rewritten.contains(url("/img/")));
    EXPECT_EQ(rewritten.count(QStringLiteral("src=\"http://site.example/files/p5709080706")), 2000);
    EXPECT_EQ(valueOf(doc, "摘要"),
              QStringLiteral("<img data-src='http://site.example/files/") + stampedName(4, ".jpg") + "'>");

    // Names: prefix, article id, the collection time's stamp, the running number, the extension.
    ASSERT_EQ(job.downfiles.size(), 10);
    EXPECT_EQ(job.downfiles.at(2).name, stampedName(3, ".jpg"));
    EXPECT_TRUE(job.downfiles.at(2).written);
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(stampedName(10, ".jpg"))));
    EXPECT_EQ(job.upfiles.split(',').size(), 10);
    EXPECT_EQ(job.upfiles.split(',').first(), "http://site.example/files/" + stampedName(1, ".jpg"));
    EXPECT_EQ(job.savepath, folder.path() + "/");
    EXPECT_TRUE(log.contains(QStringLiteral("状态：文件保存为:")));
    EXPECT_NE(job.posttime.date(), QDate(2024, 3, 9)); // the stage stamps names with it, then sets it to now
}

TEST_F(AttachmentsTest, ListItemsNameTheirFilesByExtensionAndKeepFlag)
{
    struct Case
    {
        QString path;
        QString extension;
        bool keep;
        QString name; // empty: skipped
    } cases[] = {
        {"/img/a.png", "", false, stampedName(1, ".png")},
        {"/img/a.png", "jpg", false, stampedName(1, ".jpg")},
        {"/img/a.png", "", true, "a.png"},
        {"/img/a.png", "gif", true, "a.gif"},
        {"/img/old.bmp", "", false, stampedName(1, ".bmp")},
        {"/img/anim.gif", "", true, "anim.gif"},
        {"/download?id=3", "", false, stampedName(1, ".png")},
        {"/download?id=3", "bmp", false, stampedName(1, ".bmp")},
        {"/download?cd=1", "", true, "a%2ab%3f, #1.jpg"},
        {"/img/x.php?id=1", "", false, stampedName(1, ".php")},
        {"/toftp.jpg", "", false, stampedName(1, ".jpg")},
        {"/nothing/here", "", false, ""},
    };
    for (const Case &c : cases) {
        QTemporaryDir caseFolder;
        plan.filepath = caseFolder.path();
        plan.keepfilename = c.keep;
        job.posttime = QDateTime(QDate(2024, 3, 9), QTime(8, 7, 6));
        Json doc = document(url("/article"), {listItem(url(c.path), c.extension)});
        EXPECT_TRUE(DownloadArticleFiles(doc, job, plan)) << c.path.toStdString();
        if (c.name.isEmpty()) {
            EXPECT_TRUE(job.downfiles.isEmpty());
            EXPECT_EQ(valueOf(doc, "附件"), url(c.path));
            continue;
        }
        ASSERT_EQ(job.downfiles.size(), 1) << c.path.toStdString();
        EXPECT_EQ(job.downfiles.first().name, c.name) << c.path.toStdString();
        EXPECT_TRUE(QFileInfo::exists(caseFolder.filePath(c.name))) << c.path.toStdString();
        EXPECT_EQ(valueOf(doc, "附件"), PublicFileAddress("http://site.example/files/", c.name));
    }
    // The Content-Disposition name reaches the article as an address that names exactly that file.
    EXPECT_TRUE(job.upfiles.isEmpty() || !job.upfiles.contains(' '));
}

TEST_F(AttachmentsTest, FailedDownloadsWithAndWithoutForcepost)
{
    const QString body = QStringLiteral("  <p>a<img src=\"%1\"> <img src=\"%2\"></p>\r\n ")
                             .arg(url("/missing.jpg"), url("/img/ok.jpg"));
    runState().NetAttempts = 2;
    Json doc = document(url("/article"), {bodyItem(body)});
    EXPECT_FALSE(DownloadArticleFiles(doc, job, plan));
    EXPECT_EQ(requestsFor("/missing.jpg"), 2);
    EXPECT_EQ(requestsFor("/img/ok.jpg"), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("状态：下载失败，尝试重新下载")));
    EXPECT_TRUE(log.contains(QStringLiteral("状态：文件下载失败")));

    // forcepost goes on; delerrfile removes the failed tag and the value is trimmed again.
    runState().NetAttempts = 1;
    plan.forcepost = plan.delerrfile = true;
    TPageItem item = bodyItem(body);
    item.istotrim = true;
    TPageItem list = listItem(url("/missing.jpg") + "#-0-#" + url("/img/b.png"));
    doc = document(url("/article"), {item, list});
    job.posttime = QDateTime(QDate(2024, 3, 9), QTime(8, 7, 6));
    EXPECT_FALSE(DownloadArticleFiles(doc, job, plan)); // the stage reports the failure; forcepost goes on
    EXPECT_TRUE(log.contains(QStringLiteral("提示：已启用强制发布，继续处理本文")));
    EXPECT_EQ(
        valueOf(doc, "正文"),
        QStringLiteral("<p>a <img src=\"http://site.example/files/%1\"></p>").arg(stampedName(1, ".jpg")));
    EXPECT_EQ(valueOf(doc, "附件"), QString("#-0-#http://site.example/files/" + stampedName(2, ".png")));
    EXPECT_EQ(requestsFor("/missing.jpg"), 3); // the list item does not try the failed address again
    EXPECT_EQ(job.downfiles.size(), 2);
}

TEST_F(AttachmentsTest, SubFolderTemplates)
{
    const QString year = QString::number(QDate::currentDate().year());
    struct Case
    {
        QString planTemplate;
        bool ok;
        QString folder;
    } cases[] = {
        {"/x", true, "x/"},  {"<[time=yyyy]>/<[标题]>", true, year + "/t1/"},
        {"../x", false, ""}, {"<[标题]>/../../..", false, ""},
        {"a:b", false, ""},  {"//x", false, ""},
    };
    TPageItem title;
    title.name = QStringLiteral("标题");
    title.value = QStringLiteral("t1");
    for (const Case &c : cases) {
        log.lines.clear();
        plan.filesubpath = c.planTemplate;
        job.datapost.filesubpath = QStringLiteral("/up/<[time=yyyy]>");
        Json doc = document(url("/article"),
                            {title, bodyItem(QStringLiteral("<img src=\"%1\">").arg(url("/img/s.jpg")))});
        EXPECT_EQ(DownloadArticleFiles(doc, job, plan), c.ok) << c.planTemplate.toStdString();
        if (!c.ok) {
            EXPECT_TRUE(log.contains(QStringLiteral("错误：文件子目录名称[ ")))
                << c.planTemplate.toStdString();
            continue;
        }
        EXPECT_EQ(job.savepath, folder.path() + "/" + c.folder);
        EXPECT_EQ(job.subuppath, "up/" + year + "/");
        EXPECT_TRUE(valueOf(doc, "正文").contains("http://site.example/files/up/" + year + "/p57"));
    }
    EXPECT_EQ(requestsFor("/img/s.jpg"), 2);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 0); // nothing landed beside the sub-folders
}

TEST_F(AttachmentsTest, LocalFilesOnlyFromLocalPages)
{
    QTemporaryDir secrets;
    writeTestFile(secrets.filePath("id_rsa.jpg"), "private key");
    const QString local = "file://" + secrets.filePath("id_rsa.jpg");
    plan.forcepost = true;
    TPageItem item = bodyItem(QStringLiteral("<img src=\"%1\">").arg(local));
    item.noreferer = true;
    Json doc = document(url("/article"), {item});
    EXPECT_FALSE(DownloadArticleFiles(doc, job, plan));
    EXPECT_TRUE(log.contains(QStringLiteral("错误：网页中的本地文件地址不允许读取：")));
    EXPECT_TRUE(job.downfiles.isEmpty());
    EXPECT_TRUE(job.upfiles.isEmpty());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 0);

    // A page read from this machine may name its own files.
    doc = document("file://" + secrets.filePath("page.html"), {item});
    EXPECT_TRUE(DownloadArticleFiles(doc, job, plan));
    ASSERT_EQ(job.downfiles.size(), 1);
    EXPECT_EQ(readTestFile(folder.filePath(job.downfiles.first().name)), "private key");
}

TEST_F(AttachmentsTest, ASkippedSameNameFileIsNeitherMarkedNorTheArticles)
{
    // An earlier article left a file of the name this one would write.
    const QString earlier = folder.filePath(stampedName(1, ".jpg"));
    const QByteArray earlierBytes = encodeImage(testPicture(50, 50), "jpeg", 70);
    writeTestFile(earlier, earlierBytes);
    QTemporaryDir logoDir;
    QImage logoImage(8, 8, QImage::Format_ARGB32);
    logoImage.fill(Qt::green);
    writeTestFile(logoDir.filePath("logo.png"), encodeImage(logoImage, "png"));
    job.datakey.imgmark = true;
    job.datakey.imgmarkfilename = logoDir.filePath("logo.png");
    job.datakey.imgalpha = 255;
    plan.samefile = 1;
    Json doc = document(url("/article"),
                        {bodyItem(QStringLiteral("<img src=\"%1\"><img src=\"%2\"><img src=\"%3\">")
                                      .arg(url("/img/1.jpg"), url("/img/2.jpg"), url("/page.jpg")))});
    EXPECT_TRUE(DownloadArticleFiles(doc, job, plan));
    ASSERT_EQ(job.downfiles.size(), 3);
    EXPECT_FALSE(job.downfiles.at(0).written);
    EXPECT_TRUE(job.downfiles.at(1).written);
    EXPECT_EQ(readTestFile(earlier), earlierBytes);                         // not marked for this article
    EXPECT_NE(readTestFile(folder.filePath(stampedName(2, ".jpg"))), jpeg); // this one was marked
    EXPECT_EQ(ArticleFilesWritten(job), QStringList({folder.filePath(stampedName(2, ".jpg")),
                                                     folder.filePath(stampedName(3, ".jpg"))}));
    // The HTML posing as a picture is kept as it came, with the warning.
    EXPECT_EQ(readTestFile(folder.filePath(stampedName(3, ".jpg"))), "<html>not a picture</html>");
    EXPECT_TRUE(log.contains(QStringLiteral("警告：图片格式异常，无法加水印")));
}

TEST_F(AttachmentsTest, NothingWhenTheRuleDownloadsNothing)
{
    job.datacj.down = false;
    Json doc =
        document(url("/article"), {bodyItem(QStringLiteral("<img src=\"%1\">").arg(url("/img/1.jpg")))});
    EXPECT_TRUE(DownloadArticleFiles(doc, job, plan));
    EXPECT_EQ(requestsFor("/img/1.jpg"), 0);
    EXPECT_TRUE(job.savepath.isEmpty());
}

} // namespace

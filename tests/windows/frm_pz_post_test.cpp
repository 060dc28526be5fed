// The publishing-rule editor on a program folder of its own, driven with real clicks and keys: its pages,
// loading, the save sequence with its checks, passwords, the parameter grid and the pages' interlocks.
#include "windows/rulepost/frm_pz_post.h"

#include "engine/text/json.h"
#include "gui/valuecombo.h"
#include "gui/widenumberedit.h"
#include "windows/loginbrowser.h"
#include "windows/ruleeditorfixture.h"
#include "windows/rulepost/paragrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

class PublishingRuleEditorTest : public RuleEditorTest<TFrm_pz_post>
{
protected:
    void SetUp() override
    {
        RuleEditorTest::SetUp();
        ASSERT_TRUE(sql(QStringLiteral(
            "insert into glist(g_id,g_name,g_type) values(1,'站点','post'),(2,'论坛','post'),(3,'站点','cj');"
            "insert into rule_post(id,name,g_id,URLpost,ptitle,pcontent,psurl,pfiles,paralist,paralistvalue,"
            "transmod,TransLang,configs,userlist,FTPserver,ftpisproxy,codepage,usercodepage) values"
            "(5,'文章站',1,'http://site.example/post.php','title','body','url','files',"
            "'tag'||char(13,10),'<@tag@>  新闻  <@/tag@>'||char(13,10),3,"
            "'{\"slang\":\"zh-CN\",\"dlang\":\"zh-TW\",\"items\":\"\"}',"
            "'{\"filesubpath\":\"<[time=yyyy/mm/]>\",\"syncookies\":true,\"useftps\":false,\"usesftp\":false,"
            "\"extra\":\"留下\"}',null,'ftp.example',0,65001,''),"
            "(6,'论坛帖',2,'http://bbs.example/post','subject','message','','','','',0,'',''"
            ",null,'',2,1,'936');")));
        BaseSettings.recpost = 5;
    }
};

} // namespace

TEST_F(PublishingRuleEditorTest, TheWindowItsPagesAndHelp)
{
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("发布配置"));
    EXPECT_EQ(window->size(), QSize(834, 563));
    EXPECT_EQ(console.calls, QStringList{QStringLiteral("close")});
    EXPECT_EQ(field<QLabel>("DBname")->text(), QStringLiteral("文章站"));
    EXPECT_EQ(field<QToolButton>("btn_addpost")->text(), QStringLiteral("新建规则"));
    EXPECT_NE(window->findChild<RuleTree *>(QStringLiteral("T_post")), nullptr);

    QStringList captions;
    for (int i = 0; i < window->pageControl()->count(); ++i)
        captions << window->pageControl()->tabText(i);
    EXPECT_EQ(captions.join(u' '), QStringLiteral("基本设置 发布项 帐号密码 语言翻译 文件 模拟发布"));
    screenshots(QStringLiteral("frm_pz_post"));
}

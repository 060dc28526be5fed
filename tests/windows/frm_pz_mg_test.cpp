// The intermediate-rule editor on a program folder of its own, driven with real clicks and keys.
#include "windows/rulekey/frm_pz_mg.h"

#include "windows/ruleeditorfixture.h"

#include <QLabel>
#include <QToolButton>

namespace {

class IntermediateRuleEditorTest : public RuleEditorTest<TFrm_pz_mg>
{
protected:
    void SetUp() override
    {
        RuleEditorTest::SetUp();
        ASSERT_TRUE(sql(QStringLiteral(
            "insert into glist(g_id,g_name,g_type) values(1,'过滤','key');"
            "insert into "
            "rule_key(id,name,g_id,key_title,key_content,mg_title,mg_content,synword,imgwz,imgalpha,"
            "configs) values(5,'新闻过滤',1,'  足球 '||char(13,10)||char(13,10)||'篮球',"
            "' 进球 '||char(13,10)||char(13,10)||'比分','广告','',"
            "'中国=中华=华夏'||char(13,10)||'美丽=漂亮',null,200,'[]');")));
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

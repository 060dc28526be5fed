/*
 * Supplies the help texts behind the icons of the intermediate-rule editor. Each public function
 * builds one title and a list of body lines and passes both to the local help(), which joins them
 * into a HelpText. Nothing is stored between calls, so the functions can be called in any order
 * and as often as needed.
 */
#include "windows/rulekey/keyhelp.h"

#include <QStringList>

namespace {
HelpText help(const QString &title, const QStringList &lines)
{
    // The break stands between lines and not after the last one, so a body ends without an empty
    // line. An empty QString() in the list, as wordList() uses, therefore comes out as a blank
    // line between sections.
    return {title, lines.join(QStringLiteral("\r\n"))};
}
} // namespace

namespace KeyHelpTexts {

HelpText keywords()
{
    return help(QStringLiteral("帮助：中间配置-关键词"),
                {
                    QStringLiteral("关键词："),
                    QStringLiteral("　　设置关键词后，只采集标题或正文中含有关键词的文章。"),
                    QStringLiteral("　　关键词中不能使用标记；每行一个关键词。"),
                });
}

HelpText sensitiveWords()
{
    return help(
        QStringLiteral("帮助：中间配置-敏感词"),
        {
            QStringLiteral("敏感词："),
            QStringLiteral("　　标题含有敏感词的文章不采集，正文含有敏感词的文章不发布，用于过滤文章。"),
            QStringLiteral("　　敏感词中不能使用标记；每行一个敏感词。"),
        });
}

HelpText wordList()
{
    // The closing examples follow the entry forms listed above them: the first picks one of three
    // new words, the second deletes the old word, and the third ends with a separator after a real
    // new word, which adds no random deletion.
    return help(
        QStringLiteral("帮助：中间配置-替换词表"),
        {
            QStringLiteral("替换词表："),
            QStringLiteral("　　每行一个词条，词条格式："),
            QStringLiteral("　　旧词=新词：用新词替换旧词；"),
            QStringLiteral("　　旧词=新词1=新词2…=新词N：从新词中随机选择一个替换旧词；"),
            QStringLiteral("　　旧词=：删除旧词；"),
            QStringLiteral("　　词条末尾的空白会被去掉，在最后一个新词后加分隔符可以保留它前面的空白；"
                           "真正的新词之后的分隔符不会增加随机删除。"),
            QString(),
            QStringLiteral("词间分隔符："),
            QStringLiteral("　　默认为“=”，可以改为1～5个字符的其他字符串，为空时使用“=”；"
                           "修改之后“=”不再起作用。"),
            QString(),
            QStringLiteral("示例："),
            QStringLiteral("　　中国=中华=华夏=祖国"),
            QStringLiteral("　　中国="),
            QStringLiteral("　　中国=中华="),
        });
}

HelpText useCount()
{
    return help(QStringLiteral("帮助：中间配置-词条使用数"),
                {
                    QStringLiteral("词条使用数："),
                    QStringLiteral("　　每次伪原创时从替换词表中随机选用的词条数量；为0时使用全部词条。"),
                });
}

HelpText shuffle()
{
    // The range 0 to 10 and the limit of 30 characters are plain words here, so a change of either
    // rule has to be repeated in this text by hand.
    return help(
        QStringLiteral("帮助：中间配置-段落乱序"),
        {
            QStringLiteral("段落乱序强度："),
            QStringLiteral("　　打乱以“<p>”和“<br>”分隔的段落的顺序；强度为0～10，数值越小越弱，0为不使用。"),
            QStringLiteral("　　内容少于30个字符的数据项不乱序。"),
            QStringLiteral("　　段落乱序在同义词替换之后进行。"),
        });
}

HelpText watermark()
{
    return help(QStringLiteral("帮助：水印设置"),
                {
                    QStringLiteral("图片水印："),
                    QStringLiteral("　　只有采集规则下载文件时水印才起作用。"),
                    QStringLiteral("　　建议使用GIF和PNG图片作为水印标志。"),
                });
}

} // namespace KeyHelpTexts

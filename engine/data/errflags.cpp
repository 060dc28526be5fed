/*
 * Keeps the errflag texts in one list, built on the first call and shared afterwards; position is
 * the code, so order matters.
 */
#include "engine/data/errflags.h"

const QStringList &ErrFlagTexts()
{
    static const QStringList texts = {
        QStringLiteral("正常"),         QStringLiteral("文章重复"),     QStringLiteral("文章采集失败"),
        QStringLiteral("标题处理异常"), QStringLiteral("检查重复失败"), QStringLiteral("采集分页失败"),
        QStringLiteral("数据分析失败"), QStringLiteral("附件下载异常"), QStringLiteral("附件上传异常"),
        QStringLiteral("文章发布异常"), QStringLiteral("文章回复异常"),
    };
    return texts;
}

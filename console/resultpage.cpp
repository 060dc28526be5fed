#include "console/resultpage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

QString resultPageHtml(const QString &resultText)
{
    QString html = resultText;
    for (const QString &words : {QStringLiteral("文章标题："), QStringLiteral("检查返回信息："),
                                 QStringLiteral("发布返回信息："), QStringLiteral("回复返回信息：")})
        html.replace(QStringLiteral(">>") + words, QStringLiteral("<br><br><font color=\"green\" >&gt;&gt;") +
                                                       words + QStringLiteral("</font><br>"));
    return html;
}

QString writeResultPage(const QString &html)
{
    // QTemporaryFile makes the file readable by its owner only and picks a name nobody can foresee. The
    // browser reads it after we return, so it stays until the next page replaces it.
    static QString previous;
    if (!previous.isEmpty())
        QFile::remove(previous);
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("resultcode-XXXXXX.html")));
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    file.write(html.toUtf8());
    previous = file.fileName();
    return previous;
}

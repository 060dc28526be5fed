#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>

// One row of table list as the article list tests make them.
struct ListRow
{
    qint64 planid = 1;
    QString title;
    QString link;
    bool postflag = false;
    bool actionflag = false;
    bool chkflag = false;
    int errflag = 0;
    QVariant posttime = QStringLiteral("2024-05-01 10:00:00");
    QString paras;
};

// Inserts count rows in one transaction; row i (from 1, the id it gets in a fresh table) as make(i) says,
// with a title and link of its own unless make sets them.
inline bool insertListRows(QSqlDatabase db, int count, const std::function<ListRow(int)> &make)
{
    if (!db.transaction())
        return false;
    QSqlQuery insert(db);
    bool ok = insert.prepare(QStringLiteral(
        "insert into list(planid,title,link,postflag,actionflag,chkflag,errflag,posttime,paras) "
        "values(:planid,:title,:link,:postflag,:actionflag,:chkflag,:errflag,:posttime,:paras)"));
    for (int i = 1; ok && i <= count; ++i) {
        ListRow row = make(i);
        if (row.title.isEmpty())
            row.title = QStringLiteral("文章 %1").arg(i);
        if (row.link.isEmpty())
            row.link = QStringLiteral("http://127.0.0.1/a/%1.html").arg(i);
        insert.bindValue(QStringLiteral(":planid"), row.planid);
        insert.bindValue(QStringLiteral(":title"), row.title);
        insert.bindValue(QStringLiteral(":link"), row.link);
        insert.bindValue(QStringLiteral(":postflag"), row.postflag);
        insert.bindValue(QStringLiteral(":actionflag"), row.actionflag);
        insert.bindValue(QStringLiteral(":chkflag"), row.chkflag);
        insert.bindValue(QStringLiteral(":errflag"), row.errflag);
        insert.bindValue(QStringLiteral(":posttime"), row.posttime);
        insert.bindValue(QStringLiteral(":paras"), row.paras);
        ok = insert.exec();
    }
    insert.finish();
    return ok && db.commit();
}

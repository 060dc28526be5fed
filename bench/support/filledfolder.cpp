#include "bench/support/filledfolder.h"

#include "engine/data/tdm.h"
#include "engine/platform/programfolder.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>

FilledFolder::FilledFolder(int rows) : m_dm(std::make_unique<TDM>()), m_rows(rows)
{
    setProgramFolder(m_folder.path());
    m_dm->ConnectBaseDb();
    m_dm->ConnectDataDb();
}

FilledFolder::~FilledFolder() = default;

bool FilledFolder::fill(const QString &selectRows)
{
    use();
    QElapsedTimer clock;
    clock.start();
    QSqlQuery query(m_dm->FconnData());
    const QString sql =
        QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<") +
        QString::number(m_rows) +
        QStringLiteral(") insert into list(planid,cid,listlink,title,hashtitle,link,hashlink,litpic,paras,"
                       "chkflag,actionflag,posttime,postflag,errflag) ") +
        selectRows + QStringLiteral(" from n");
    const bool ok = query.exec(sql);
    std::printf("filled %d rows in %.1f s%s\n", m_rows, double(clock.elapsed()) / 1000,
                ok ? "" : qPrintable(QStringLiteral(" (failed: %1)").arg(query.lastError().text())));
    return ok;
}

void FilledFolder::use() const
{
    setProgramFolder(m_folder.path());
    DM = m_dm.get();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

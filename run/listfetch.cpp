// The list round: the next list address and the fetching of list pages.
#include "engine/data/tdm.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "engine/rules/valuetemplate.h"
#include "engine/text/text.h"
#include "run/keywords.h"
#include "run/listround.h"
#include "run/pagefetch.h"
#include "run/rulefetch.h"

#include <QSqlQuery>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString Separator = QStringLiteral("=================================");

// The lines a list page and a lower-level list page write about themselves.
struct ListPageTexts
{
    QString fetching;
    QString visiting;
    bool addressEndsLine; // the visited address is followed by CR LF
    QString failed;
    QString failedHint;
    QString source;
    QString noSource;
};

const ListPageTexts &mainListTexts()
{
    static const ListPageTexts texts{
        .fetching = QStringLiteral("执行：采集列表网页 "),
        .visiting = QStringLiteral("访问列表网址:"),
        .addressEndsLine = true,
        .failed = QStringLiteral("错误：访问列表网址失败！"),
        .failedHint = QStringLiteral("提示：请检查采集规则-列表设置中列表网址及自动列表网址"),
        .source = QStringLiteral("列表网页源文件："),
        .noSource = QStringLiteral("错误：未采集到列表网页源文件！")};
    return texts;
}

const ListPageTexts &subListTexts()
{
    static const ListPageTexts texts{.fetching = QStringLiteral("执行：采集下层列表网页 "),
                                     .visiting = QStringLiteral("访问下层列表网址:"),
                                     .addressEndsLine = false,
                                     .failed = QStringLiteral("错误：访问下层列表网址失败！"),
                                     .failedHint = QStringLiteral("提示：请检查采集规则-列表设置"),
                                     .source = QStringLiteral("下层列表网页源文件："),
                                     .noSource = QStringLiteral("错误：未采集到下层列表网页源文件！")};
    return texts;
}

// The round only looks at a stop request: it says that it stopped, and ends, itself.
bool stopRequested()
{
    return runState().StopRequested;
}

// The page of a series of attempts (FetchPageSeries); empty when every attempt of a series failed or a stop
// was requested.
QString fetchListPage(TRDataFile &job, const PageRequest &request, const ListPageTexts &texts)
{
    const QString shown = LoggedAddress(request.url);
    AddWorkLog(WorkView::Info, texts.fetching + shown, LogColour::Black);
    PageReply reply;
    const PageFetchEnd end = FetchPageSeries(
        job.datacj, request, reply,
        {.attemptStart =
             [&] {
                 AddWorkLog(WorkView::codeview, texts.visiting, LogColour::Blue);
                 AddWorkLog(WorkView::codeview, shown + (texts.addressEndsLine ? CrLf : QString()),
                            LogColour::Black);
             },
         .stopRequested = stopRequested});
    if (end == PageFetchEnd::Stopped)
        return {};
    if (end == PageFetchEnd::Failed) {
        if (runState().Working) {
            AddWorkLog(WorkView::Info, texts.failed, LogColour::Red);
            AddWorkLog(WorkView::Info, texts.failedHint, LogColour::Green);
        } else {
            runState().StopRequested = true;
            AddWorkLog(WorkView::Info, QStringLiteral("状态：操作停止！"), LogColour::Black);
        }
        return {};
    }
    const QString &page = reply.text;
    if (page.isEmpty()) {
        AddWorkLog(WorkView::Info, texts.noSource, LogColour::Red);
        return page;
    }
    AddWorkLog(WorkView::codeview, texts.source, LogColour::Blue);
    AddWorkLog(WorkView::codeview, page + CrLf, LogColour::Black);
    AddWorkLog(WorkView::codeview, Separator + CrLf, LogColour::Green);
    return page;
}

} // namespace

void StoreUrllist(const TRDataCj &rule)
{
    if (!DM)
        return;
    QSqlQuery update(DM->FConnbase());
    update.prepare(QStringLiteral("update rule_c set Urllist=:Urllist where id=:id"));
    update.bindValue(QStringLiteral(":Urllist"), rule.Urllist);
    update.bindValue(QStringLiteral(":id"), rule.id);
    update.exec(); // the next round takes the same address again: no harm worth stopping for
}

void GetListUrl(TRDataFile &job)
{
    job.listlink.clear();
    AddWorkLog(WorkView::Info, QStringLiteral("执行：获取列表网页地址"), LogColour::Black);
    QStringList lines = MemoLines(job.datacj.Urllist);
    if (lines.isEmpty()) {
        AddWorkLog(WorkView::Info, QStringLiteral("错误：采集规则缺少列表网址！"), LogColour::Red);
        return;
    }
    // The line moves to the end with its counters advanced: the rounds walk through every line, and a line
    // with step tags gives its next page each time it comes round.
    QString line = TrimAll(lines.takeFirst());
    QString address;
    ExpandValueMarkers(line, address);
    job.listlink = address;
    lines.append(line);
    job.datacj.Urllist = lines.join(CrLf);

    if (job.listlink.isEmpty()) {
        AddWorkLog(WorkView::Info, QStringLiteral("错误：未取得有效的列表网址，请检查采集规则-列表设置！"),
                   LogColour::Red);
        return;
    }
    AddWorkLog(WorkView::codeview_fx, QStringLiteral(">>列表网址："), LogColour::Blue);
    AddWorkLog(WorkView::codeview_fx, LoggedAddress(job.listlink), LogColour::Black);
    AddWorkLog(WorkView::codeview_fx, Separator + CrLf, LogColour::Green);
}

QString FetchListPage(TRDataFile &job)
{
    if (job.listlink.isEmpty())
        return {};
    const QString referer = job.datacj.listnorefer ? QString() : job.listlink;
    // The list address comes from the rule itself.
    return fetchListPage(job, JobRequest(job, job.listlink, referer, QString()), mainListTexts());
}

QString FetchSubListPage(TRDataFile &job, const QString &parentAddress, const QString &address)
{
    if (address.isEmpty())
        return {};
    const QString referer = job.datacj.listnorefer ? QString() : parentAddress;
    // The address was found on the parent page, whether or not the referer names it.
    return fetchListPage(job, JobRequest(job, address, referer, parentAddress), subListTexts());
}

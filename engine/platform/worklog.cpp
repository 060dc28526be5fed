/*
 * Masks registered secrets in log lines, gathers lines for the plan log and passes them to the
 * installed sink. AddWorkLog does this in that order, so the gathered texts and the sink get the
 * same masked text. A secret must be registered before the line that holds it is logged. The
 * gathered texts and the warning and error flags are globals that this code adds to but does not
 * reset.
 */
#include "engine/platform/worklog.h"

#include "engine/platform/services.h"
#include "engine/text/codepage.h"

#include <QRegularExpression>

#include <algorithm>

QString PlanLogInfo;
QString PlanLogPost;
QString PlanLogResult;
bool PlanLogHasWarning = false;
bool PlanLogHasError = false;

namespace {

// One registered secret: its plain text, and a pattern that also finds it percent-encoded (UTF-8 or GBK
// bytes, either case of hexadecimal digits, each character encoded or not) or form-encoded ("+" for a blank),
// as URLs, queries and form bodies carry it.
struct LogSecret
{
    QString plain;
    QRegularExpression spelled;
};

QList<LogSecret> &logSecrets()
{
    static QList<LogSecret> secrets;
    return secrets;
}

// The byte 0xE4 becomes "%[Ee]4". The uchar cast keeps a byte above 0x7f from widening to eight
// hexadecimal digits.
QString hexEscapes(const QByteArray &bytes)
{
    QString pattern;
    for (const char byte : bytes) {
        pattern += QLatin1Char('%');
        for (const QChar digit : QString::asprintf("%02X", uint(uchar(byte)))) {
            if (digit.isLetter())
                pattern += QLatin1Char('[') + digit + digit.toLower() + QLatin1Char(']');
            else
                pattern += digit;
        }
    }
    return pattern;
}

// Each character becomes a group of alternatives, so that a text encoded only in part still
// matches: "a" gives (?:a|%61). The escaping keeps characters such as "." literal.
QRegularExpression spellingsOf(const QString &secret)
{
    QString pattern;
    for (qsizetype i = 0; i < secret.size(); ++i) {
        // A surrogate pair is taken as one character, since neither half has a UTF-8 form of its
        // own.
        const qsizetype length = secret.at(i).isHighSurrogate() && i + 1 < secret.size() ? 2 : 1;
        const QString character = secret.mid(i, length);
        i += length - 1;
        QStringList forms{QRegularExpression::escape(character), hexEscapes(character.toUtf8())};
        bool gbkOk = false;
        const QByteArray gbk = CodePage::encode(character, CodePage::Ansi, true, &gbkOk);
        if (gbkOk && gbk != character.toUtf8())
            forms << hexEscapes(gbk);
        if (character == QLatin1String(" "))
            forms << QStringLiteral("\\+");
        pattern += QStringLiteral("(?:") + forms.join(QLatin1Char('|')) + QLatin1Char(')');
    }
    return QRegularExpression(pattern);
}

QString withSecretsMasked(const QString &text)
{
    const QString mask = QStringLiteral("******");
    QString out = text;
    // Without a "%" or "+" no character can stand there encoded, so a plain search is enough.
    const bool encoded = text.contains(QLatin1Char('%')) || text.contains(QLatin1Char('+'));
    for (const LogSecret &secret : std::as_const(logSecrets())) {
        if (encoded)
            out.replace(secret.spelled, mask);
        else
            out.replace(secret.plain, mask);
    }
    return out;
}

} // namespace

void AddLogSecret(const QString &value)
{
    QList<LogSecret> &secrets = logSecrets();
    if (value.size() < MinLogSecretLength ||
        std::any_of(secrets.cbegin(), secrets.cend(), [&](const LogSecret &s) { return s.plain == value; }))
        return;
    // The pattern is built once here, not again for each logged line.
    secrets.append({value, spellingsOf(value)});
    // Longer values first, so that a secret containing another is masked whole.
    std::sort(secrets.begin(), secrets.end(),
              [](const LogSecret &a, const LogSecret &b) { return a.plain.size() > b.plain.size(); });
}

// Lines logged after this carry the former secrets in clear, while lines already gathered stay
// masked.
void ClearLogSecrets()
{
    logSecrets().clear();
}

QString workViewName(WorkView view)
{
    switch (view) {
    case WorkView::Info:
        return QStringLiteral("Info");
    case WorkView::codeview:
        return QStringLiteral("codeview");
    case WorkView::codeview_fx:
        return QStringLiteral("codeview_fx");
    case WorkView::codeview_post:
        return QStringLiteral("codeview_post");
    case WorkView::codeview_result:
        return QStringLiteral("codeview_result");
    }
    return QString();
}

WorkLogSink *workLogSink()
{
    return services().workLog;
}

int workViewLineLimit(WorkView view)
{
    switch (view) {
    case WorkView::Info:
    case WorkView::codeview_post:
        return 1000;
    case WorkView::codeview_result:
        return 1200;
    default:
        return 3000;
    }
}

void AddWorkLog(WorkView view, const QString &passedText, quint32 colour)
{
    // The plan log gathers every line, whether or not a window shows them: a run without a window
    // writes the same log file.
    const QString text = withSecretsMasked(passedText);
    // Only the gathered copy ends in a line break; the sink gets the bare line.
    const QString gathered = text + QStringLiteral("\r\n");
    switch (view) {
    case WorkView::Info:
        PlanLogInfo += gathered;
        // The flags depend on the exact colour value, and on lines of this view alone.
        if (colour == LogColour::Purple)
            PlanLogHasWarning = true;
        else if (colour == LogColour::Red)
            PlanLogHasError = true;
        break;
    case WorkView::codeview_post:
        PlanLogPost += gathered;
        break;
    case WorkView::codeview_result:
        PlanLogResult += gathered;
        break;
    // Lines of codeview and codeview_fx reach the sink but are not gathered.
    default:
        break;
    }
    if (WorkLogSink *sink = workLogSink())
        sink->appendLine(view, text, colour);
}

void AddBlankLine(WorkView view)
{
    if (WorkLogSink *sink = workLogSink())
        sink->addBlankLine(view);
}

void ClearWorkViews(const QString &which)
{
    if (WorkLogSink *sink = workLogSink())
        sink->clearViews(which);
}

void ShowHistoryPage()
{
    static bool shown = false;
    WorkLogSink *sink = workLogSink();
    // A call without a sink returns before shown is set, so a later call can still turn the page.
    if (shown || !sink)
        return;
    shown = true;
    sink->showHistoryPage();
}

QList<WorkView> workViewsNamed(const QString &which)
{
    // codeview_result is not among them; it needs its own name or "all".
    if (which.isEmpty())
        return {WorkView::codeview, WorkView::codeview_fx, WorkView::codeview_post};
    if (which == QStringLiteral("all"))
        return AllWorkViews;
    if (which == QStringLiteral("info"))
        return {WorkView::Info};
    // Info is not in this loop: it answers to "info" in lower case, not to its workViewName.
    for (WorkView view :
         {WorkView::codeview, WorkView::codeview_fx, WorkView::codeview_post, WorkView::codeview_result})
        if (which == workViewName(view))
            return {view};
    return {};
}

#pragma once

#include "engine/data/articlejob.h"
#include "engine/net/requests.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The steps that posting an article and posting it with replies share: the parameter list, the accounts,
// the processing of each line before it is sent, the POST itself and the reading of the site's answer.
namespace Publish {

// One line of the parameter list before it is encoded. Values may hold line breaks and "=".
struct Field
{
    QString name;
    QString value;
};
using Fields = QList<Field>;

// Sets the value of the first field of that name, or appends the field.
void setField(Fields &fields, const QString &name, const QString &value);
// The same for encoded lines "name=value" (instruction lines of the site may stand among them).
void setEncodedLine(QStringList &lines, const QString &name, const QString &value);

// What one line of an account list gives. A line whose two sides of its first "=" are both filled is user
// and password, the password as typed (it may hold "="); any other line gives its first non-empty part
// as the user, and a password only when it splits into exactly two parts.
struct Account
{
    std::optional<QString> user;
    std::optional<QString> password;
};
Account SplitAccountLine(const QString &line);
// The lines of an account list that are not blank, trimmed.
QStringList AccountLines(const QString &userlist);
// The account list without every line equal to the given one (trimmed, ignoring case), trimmed.
QString RemoveAccountLine(const QString &userlist, const QString &line);

// Chooses the article's account (when the rule names both account parameters and lists accounts) and sets
// the account and uploaded-files parameters by name in the finished list, so a name the parameter grid
// also lists is sent once, with these values. Returns the account line chosen (trimmed), or empty.
QString ApplyAccountAndFiles(TRDataFile &job, Fields &fields);
// Logs the warning for an account line that gives neither user nor password.
void WarnInvalidAccountLine();

enum class Routine
{
    Article,
    WithReply
};

// Each named line, in order: translation, UBB, line breaks, length limits, separators, shown in the post
// view and form-encoded in the rule's code page into encoded. False, with the reason logged, when a line
// fails.
bool EncodeFields(const TRDataFile &job, const Fields &fields, Routine routine, QStringList &encoded);

// The value within the limits: with cut, long enough after trimming and cut to the upper limit (never
// between the halves of a surrogate pair); without, long enough after trimming and not too long.
bool FitLength(QString &value, qint64 lower, qint64 upper, bool cut);

// The value translated as the rule asks; nothing when a value that is not blank could not be translated.
std::optional<QString> TranslateValue(const TRDataFile &job, const QString &value);
// Whether the rule translates the parameter of that name.
bool TranslatesParameter(const TRDataPost &post, const QString &name);

// The password as the views and the plan log show it.
inline const QString MaskedPassword = QStringLiteral("******");

// One form POST of the publishing step. pageOptions: the collection rule's caching and compression
// options are used (the article without replies); otherwise both are off.
struct FormPost
{
    QString url{};
    QStringList encoded{};
    bool pageOptions = false;
    // What the work record says when no answer came during a run.
    QString noAnswerError{};
    QStringList noAnswerHints{};
};
// Posts the form with the rule's referer, cookies and code page; the rule's cookies follow the answer
// when it keeps them. False when no answer came: logged during a run, otherwise it stops the run.
bool SendForm(TRDataFile &job, const FormPost &post, PageReply &reply);

// The start shared by both routines: the account and the uploaded files set in the parameter list, every
// line processed and encoded. accountLine: the article's account line, or empty.
bool PrepareArticle(TRDataFile &job, Fields &fields, Routine routine, QStringList &encoded,
                    QString &accountLine);
// The article's POST to the publishing address. False when no answer came. The answer is shown by the
// caller (ShowArticleAnswer) once it has been judged and an acceptance reported: nothing comes between the
// site's answer and the commit of the publication.
bool SendArticle(TRDataFile &job, Routine routine, const QStringList &encoded, PageReply &reply);
void ShowArticleAnswer(const PageReply &reply);

// The markers of the site's answer, found anywhere and in any case.
bool AnswerIsOne(const QString &answer);
bool AnswerHasOk(const QString &answer);
bool AnswerHasReply(const QString &answer);
bool AnswerHasOkCode(const TRDataPost &post, const QString &answer);

// How the site answered the article itself.
enum class MainVerdict
{
    Accepted,
    NoSuccessMark,        // interface: no "1", "[ok]" or "[reply]", and no success code set
    SuccessCodeMissing,   // interface: the success code is not in the answer
    SimulatedCodeMissing, // simulated posting: the success code is not in the answer
    SimulatedNotEmpty,    // simulated posting without a success code: the answer is not empty
    ErrorStatus           // simulated posting without a success code: an empty error page
};
MainVerdict JudgeMainAnswer(const TRDataPost &post, const PageReply &reply);
// The red line and green hints of a verdict other than Accepted.
void ReportRefusal(MainVerdict verdict, int status);

// Tells the job's owner that the site took the article.
void ReportAccepted(const TRDataFile &job);

// Lines of the work record.
void LogInfo(const QString &text, quint32 colour);
void LogPublishingDone();

} // namespace Publish

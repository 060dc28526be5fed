// The account of an article and the parameter list it is set in.

#include "engine/platform/worklog.h"
#include "engine/text/random.h"
#include "engine/text/text.h"
#include "run/publishsteps.h"

namespace Publish {

// Overwrites the first field of that name in its place, so the order of the list is kept; a later
// field of the same name stays as it is.
void setField(Fields &fields, const QString &name, const QString &value)
{
    for (Field &field : fields) {
        if (field.name == name) {
            field.value = value;
            return;
        }
    }
    fields.append({name, value});
}

// Both name and value must already be form-encoded. The "=" belongs to the prefix, so setting "id"
// does not hit a line "id2=5".
void setEncodedLine(QStringList &lines, const QString &name, const QString &value)
{
    const QString prefix = name + QLatin1Char('=');
    for (QString &line : lines) {
        if (line.startsWith(prefix)) {
            line = prefix + value;
            return;
        }
    }
    lines.append(prefix + value);
}

// The first "=" divides the line, so a password may itself contain one: "bob=a=b" gives user "bob"
// and password "a=b".
Account SplitAccountLine(const QString &line)
{
    const QString trimmed = TrimAll(line);
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    if (equals > 0 && equals < trimmed.size() - 1)
        return {trimmed.left(equals), trimmed.mid(equals + 1)};
    // Reached when "=" is missing, first or last. "bob" and "bob=" give a user without a password,
    // "=bob=pw" gives both, and "=" alone gives neither.
    const QStringList parts = trimmed.split(QLatin1Char('='), Qt::SkipEmptyParts);
    Account account;
    if (!parts.isEmpty())
        account.user = parts.first();
    if (parts.size() == 2)
        account.password = parts.last();
    return account;
}

QStringList AccountLines(const QString &userlist)
{
    QStringList lines;
    for (const QString &line : SplitLines(userlist)) {
        const QString trimmed = TrimAll(line);
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

// Removes every line equal to the account after trimming, whatever its case; the other lines are
// joined again with CRLF.
QString RemoveAccountLine(const QString &userlist, const QString &line)
{
    const QString account = TrimAll(line);
    QStringList kept;
    for (const QString &candidate : SplitLines(userlist)) {
        if (TrimAll(candidate).compare(account, Qt::CaseInsensitive) != 0)
            kept.append(candidate);
    }
    return TrimAll(kept.join(QStringLiteral("\r\n")));
}

void WarnInvalidAccountLine()
{
    AddWorkLog(WorkView::Info, QStringLiteral("警告：帐号密码队列中的帐号行无效，沿用原帐号"),
               LogColour::Purple);
}

// Returns the picked line as it stood in the list, so that PublishWithReply can take it out before
// the replies draw theirs; empty when no account was picked.
QString ApplyAccountAndFiles(TRDataFile &job, Fields &fields)
{
    const TRDataPost &post = job.datapost;
    QString chosen;
    if (!post.puser.isEmpty() && !post.ppsw.isEmpty() && !post.userlist.isEmpty()) {
        const QStringList lines = AccountLines(post.userlist);
        if (!lines.isEmpty()) {
            chosen = lines.at(RandomBelow(int(lines.size())));
            const Account account = SplitAccountLine(chosen);
            if (account.password)
                AddLogSecret(*account.password);
            if (account.user)
                setField(fields, post.puser, *account.user);
            else
                WarnInvalidAccountLine();
            // A line with a user but no password leaves the password field at its earlier value.
            if (account.password)
                setField(fields, post.ppsw, *account.password);
        }
    }
    if (!post.pfiles.isEmpty())
        setField(fields, post.pfiles, job.upfiles);
    return chosen;
}

} // namespace Publish

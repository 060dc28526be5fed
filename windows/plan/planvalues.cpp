/*
 * Translates three text columns of a plan row into plain structs and back: a tagged time window
 * and two JSON objects. The readers report no error; what they cannot read keeps a fallback value,
 * so callers get a complete struct. The writers for the time window and the logging settings build
 * their text anew, while the one for the extra settings needs the old column, because it changes
 * that object in place.
 */
#include "windows/plan/planvalues.h"

#include "engine/data/loaders.h"
#include "engine/rules/rulepattern.h"
#include "engine/text/json.h"

#include <QStringList>

#include <algorithm>
#include <climits>

namespace {
// Reader and writer share this name, so the block written is the block looked for.
const QString AutoTimeName = QStringLiteral("autotime");
const QString TimeFormat = QStringLiteral("HH:mm");

// A time of day as the window stores it ("8:05", "08:05", "08:05:00"); invalid when it is none.
QTime timeOfDay(const QString &text)
{
    const QString trimmed = text.trimmed();
    // A format has to match the whole text: "8:05:30" fails "H:mm" and is taken by "H:mm:ss".
    for (const char *format : {"H:mm", "H:mm:ss", "HH:mm", "HH:mm:ss"}) {
        const QTime time = QTime::fromString(trimmed, QString::fromLatin1(format));
        if (time.isValid())
            return time;
    }
    return QTime();
}

// A number member as the logging settings store it (a number or its digits as text); nothing when the
// member is missing or holds anything else.
std::optional<int> numberMember(const Json &object, const char *key)
{
    // INT_MIN serves as the mark for a member that did not read, which leaves 0 and -1 as real
    // values for the callers to check.
    const int value = JsonText::readInt(object, key, INT_MIN);
    if (value == INT_MIN)
        return std::nullopt;
    return value;
}
} // namespace

PlanTimeWindow ReadPlanTimeWindow(const QString &autotime, const QTime &now)
{
    PlanTimeWindow window{.start = now, .end = now};
    // Empty parts are dropped before the count. "08:00;;,2," has two parts and gives the fallback
    // window, while one more ";" at the end does no harm.
    const QStringList parts = NamedAtBlock(AutoTimeName, autotime).split(u';', Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return window;
    const QTime start = timeOfDay(parts.at(0));
    const QTime end = timeOfDay(parts.at(1));
    // Each time falls back by itself: with "08:00;x;,2," the start is 08:00 and the end is now.
    window.start = start.isValid() ? start : now;
    window.end = end.isValid() ? end : now;
    // A day needs a comma on both sides, so ",12," ticks neither day 1 nor day 2.
    for (int day = 1; day <= 7; ++day)
        window.days[day - 1] = parts.at(2).contains(u',' + QString::number(day) + u',');
    return window;
}

QString WritePlanTimeWindow(const PlanTimeWindow &window)
{
    // The leading comma gives the first day its left comma. It also keeps the part from being
    // empty when no day is ticked: "," reads back as no days, whereas an empty part would be
    // dropped and every day ticked.
    QString days = QStringLiteral(",");
    for (int day = 1; day <= 7; ++day) {
        if (window.days[day - 1])
            days += QString::number(day) + u',';
    }
    return QStringLiteral("<@") + AutoTimeName + QStringLiteral("@>") + window.start.toString(TimeFormat) +
           u';' + window.end.toString(TimeFormat) + u';' + days + QStringLiteral("<@/") + AutoTimeName +
           QStringLiteral("@>");
}

PlanLogSettings ReadPlanLogSettings(const QString &logs)
{
    PlanLogSettings settings;
    Json object;
    if (!JsonText::parseObject(logs, &object))
        return settings;
    settings.use = JsonText::readBool(object, "use");
    const std::optional<int> type = numberMember(object, "type");
    // Leaving here keeps use, but a type of 5 also discards the path and all that follows, even
    // when those members are valid.
    if (!type || *type < 0 || *type > 2)
        return settings;
    settings.type = *type;
    settings.path = JsonText::readText(object, "path");
    const std::optional<int> maxsize = numberMember(object, "maxsize");
    if (!maxsize)
        return settings;
    // Out of range is corrected, not refused: 5 becomes 10, 200000 becomes 99999, and the reading
    // goes on.
    settings.maxsize = std::clamp(*maxsize, PlanLogSettings::MinimumMaxSize, PlanLogSettings::MaximumMaxSize);
    const std::optional<int> cycle = numberMember(object, "cycle");
    if (!cycle || *cycle < 0 || *cycle > 3)
        return settings;
    settings.cycle = *cycle;
    settings.dataInfo = JsonText::readBool(object, "data_info");
    settings.dataPost = JsonText::readBool(object, "data_post");
    settings.dataResult = JsonText::readBool(object, "data_result");
    return settings;
}

QString WritePlanLogSettings(const PlanLogSettings &settings)
{
    // Built from an empty object, so members of the old column beyond those set here are not
    // carried over.
    Json logs = Json::object();
    logs["use"] = settings.use;
    logs["currfilename"] = "";
    logs["type"] = std::to_string(settings.type);
    logs["path"] = settings.path.toStdString();
    logs["maxsize"] = std::to_string(settings.maxsize);
    logs["cycle"] = std::to_string(settings.cycle);
    logs["data_info"] = settings.dataInfo;
    logs["data_post"] = settings.dataPost;
    logs["data_result"] = settings.dataResult;
    return JsonText::write(logs);
}

PlanExtraSettings ReadPlanExtraSettings(const QString &configs, int ymdir, int delaytime)
{
    PlanExtraSettings settings;
    Json object;
    // Here nextplandelay stays 0; delaytime stands in only when the object parses but lacks that
    // member.
    if (!JsonText::parseObject(configs, &object)) {
        settings.filesubpath = SubFolderTemplate(ymdir);
        return settings;
    }
    settings.filesubpath = JsonText::readText(object, "filesubpath");
    settings.nosaveclist = JsonText::readBool(object, "nosaveclist");
    settings.autorepost = JsonText::readBool(object, "autorepost");
    settings.plandelaymax = JsonText::readInt(object, "plandelaymax");
    settings.nextplandelay = JsonText::readInt(object, "nextplandelay", delaytime);
    return settings;
}

QString WritePlanExtraSettings(const QString &configs, const PlanExtraSettings &settings)
{
    Json object;
    if (!JsonText::parseObject(configs, &object))
        object = Json::object();
    object["filesubpath"] = settings.filesubpath.trimmed().toStdString();
    object["nosaveclist"] = settings.nosaveclist;
    object["autorepost"] = settings.autorepost;
    object["plandelaymax"] = settings.plandelaymax;
    object["nextplandelay"] = settings.nextplandelay;
    return JsonText::write(object);
}

bool HasFileNameSymbol(const QString &prefix)
{
    static const QString symbols = QStringLiteral("\"*/:<>?\\|");
    // A full-width colon passes while "a:b" is caught. An empty prefix gives false.
    return std::any_of(prefix.cbegin(), prefix.cend(),
                       [](QChar c) { return c.unicode() <= 255 && symbols.contains(c); });
}

QString PlanFilesHelp()
{
    return QStringLiteral(
        "本地下载目录：\r\n"
        "　　指定下载文件到本地的位置，当OV软件与发布网站运行在同一电脑时，通常不需要使用文件上传，"
        "只需要将文件下载目录指定为该网站文件目录即可\r\n\r\n"
        "本地下载子目录：\r\n"
        "　　使用日期标记、数据项标记在本地下载目录下自动创建统一子目录，其他字符串请在专用标记之外添加");
}

/*
 * Loads the word segmentation choices and two dictionary files into boxes and memos, writes them
 * back, and rebuilds the segmenter's user dictionary. init comes first, since it gives the memos
 * their file names. end saves changed memos and merges the boxes into the "wordseg" object of the
 * stored configs. updateUserDictionary reads the words in short stretches with event handling
 * between them, so a stop can arrive, and installs the result only when it was not stopped. A memo
 * whose file could not be shown is read-only and never written back.
 */
#include "windows/admin/wordsegsettings.h"

#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/platform/idle.h"
#include "engine/platform/prompts.h"
#include "engine/text/json.h"
#include "engine/text/textfile.h"
#include "run/wordseg.h"
#include "run/wordsegmenter.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QVariant>

namespace {
constexpr qint64 MaxUserDictionaryBytes = 50000000;
constexpr qint64 MaxBlockedWordsBytes = 10000000;
// Long enough that a big dictionary spends its time on words, short enough that a stop click is seen at once.
constexpr int PumpIntervalMs = 5;

QStringList tags(const char *list)
{
    return QString::fromLatin1(list).split(u' ');
}

void loadMemo(DictionaryMemo &memo)
{
    memo.text.clear();
    memo.changed = false;
    memo.readOnly = false;
    const QFileInfo info(memo.fileName);
    // A missing file is no error: the memo stays empty and editable, and the first save creates
    // the file.
    if (!info.exists())
        return;
    // A file of exactly maxBytes still loads. A larger one is marked read-only, so that saveMemo
    // cannot overwrite it with the empty text held here.
    if (info.size() > memo.maxBytes) {
        prompts().information(memo.tooLargeMessage);
        memo.readOnly = true;
        return;
    }
    const std::optional<QString> text = ReadUserTextFile(memo.fileName);
    if (!text) {
        memo.readOnly = true;
        return;
    }
    memo.text = DictionaryLines(*text).join(u'\n');
}

// An RAII mark that an update runs, for every way out of it.
class UpdatingMark
{
public:
    explicit UpdatingMark(bool &flag) : m_flag(flag) { m_flag = true; }
    ~UpdatingMark() { m_flag = false; }
    // Copying is ruled out because a second mark on the same flag would clear it while the update
    // still runs.
    UpdatingMark(const UpdatingMark &) = delete;
    UpdatingMark &operator=(const UpdatingMark &) = delete;

private:
    bool &m_flag;
};
} // namespace

// The order of the rows matters: positions 1 to 25 carry tags, while position 0 and the last two
// are switches with a settings key instead. WordSegTopAttr and init address the rows by these
// positions, so a row put in between shifts their meaning.
const QList<WordSegBox> &WordSegBoxes()
{
    static const QList<WordSegBox> boxes = {
        {QStringLiteral("用户自定义"), {}, QStringLiteral("useuserdict")},
        {QStringLiteral("简称略语"), tags("j"), {}},
        {QStringLiteral("机构团体"), tags("nt"), {}},
        {QStringLiteral("人名 "), tags("nr"), {}},
        {QStringLiteral("地名"), tags("ns"), {}},
        {QStringLiteral("成语"), tags("i"), {}},
        {QStringLiteral("专名"), tags("nz"), {}},
        {QStringLiteral("名词"), tags("n"), {}},
        {QStringLiteral("习用语"), tags("l"), {}},
        {QStringLiteral("处所词"), tags("s"), {}},
        {QStringLiteral("形容词"), tags("a ad an ag"), {}},
        {QStringLiteral("区别词"), tags("b"), {}},
        {QStringLiteral("连词"), tags("c"), {}},
        {QStringLiteral("叹词"), tags("e"), {}},
        {QStringLiteral("方位词"), tags("f"), {}},
        {QStringLiteral("数词"), tags("m"), {}},
        {QStringLiteral("拟声词"), tags("o"), {}},
        {QStringLiteral("介词"), tags("p"), {}},
        {QStringLiteral("量词"), tags("q"), {}},
        {QStringLiteral("代词"), tags("r"), {}},
        {QStringLiteral("时间词"), tags("t tg"), {}},
        {QStringLiteral("助词"), tags("u"), {}},
        {QStringLiteral("动词"), tags("v vg vd vn"), {}},
        {QStringLiteral("副词"), tags("d dg"), {}},
        {QStringLiteral("语气词"), tags("y"), {}},
        {QStringLiteral("状态词"), tags("z"), {}},
        {QStringLiteral("英文字词"), {}, QStringLiteral("uselatin")},
        {QStringLiteral("阿拉伯数字"), {}, QStringLiteral("usenumer")},
    };
    return boxes;
}

// Lists the tags of the boxes that are off. With only boxes 1 and 2 off the result is ",j,nt,x,w";
// with all on it is ",x,w". The leading comma is harmless to init, which skips empty parts when it
// splits.
QString WordSegTopAttr(const QList<bool> &boxes)
{
    QString topattr;
    for (int i = 1; i <= 25 && i < boxes.size(); ++i)
        if (!boxes.at(i))
            topattr += u',' + WordSegBoxes().at(i).tags.join(u' ');
    return topattr + QStringLiteral(",x,w");
}

WordSegSettings::WordSegSettings() : boxes(WordSegBoxCount, true)
{
    userMemo.maxBytes = MaxUserDictionaryBytes;
    userMemo.tooLargeMessage = QStringLiteral("用户自定义词库文件尺寸过大");
    blockedMemo.maxBytes = MaxBlockedWordsBytes;
    blockedMemo.tooLargeMessage = QStringLiteral("用户禁用词库文件尺寸过大");
}

void WordSegSettings::init()
{
    // The stored settings are read as the program reads them, so the boxes show what segmentation uses.
    TRDATABASE stored;
    // Only configs goes into this scratch record, so reading it leaves the other fields of
    // BaseSettings alone.
    stored.configs = BaseSettings.configs;
    ReadWordSegSettings(stored);
    boxes = QList<bool>(WordSegBoxCount, true);
    boxes[UserDictionaryBox] = stored.wsuseuser;
    boxes[LatinBox] = stored.wsuselatin;
    boxes[DigitsBox] = stored.wsusenumer;
    // All boxes start on, and a stored tag turns off the box that lists it. One tag is enough for
    // a group: "vn" clears the whole verb box. The fixed tags x and w belong to no box and change
    // nothing.
    for (const QString &tag : stored.wstopattr.split(u',', Qt::SkipEmptyParts))
        for (int i = 1; i <= 25; ++i)
            if (WordSegBoxes().at(i).tags.contains(tag))
                boxes[i] = false;

    userMemo.fileName = BaseSettings.wsuserdict;
    blockedMemo.fileName = BaseSettings.wsbaddict;
    loadMemo(userMemo);
    loadMemo(blockedMemo);
}

bool WordSegSettings::saveMemo(DictionaryMemo &memo)
{
    // Nothing to save counts as success, so false means that a write really failed.
    if (!memo.changed || memo.readOnly)
        return true;
    QString error;
    QDir().mkpath(QFileInfo(memo.fileName).absolutePath());
    if (!WriteUserTextFile({.path = memo.fileName, .text = memo.text}, &error)) {
        prompts().warning(QStringLiteral("词库文件保存失败：") + memo.fileName + QStringLiteral("\r\n") +
                          error);
        return false;
    }
    // Cleared only after a successful write, so a memo that failed is tried again at the next
    // save.
    memo.changed = false;
    return true;
}

bool WordSegSettings::saveChangedMemos()
{
    // Both saves run before the results are combined; joining the calls with && would skip the
    // second file after a failure of the first.
    const bool userSaved = saveMemo(userMemo);
    const bool blockedSaved = saveMemo(blockedMemo);
    return userSaved && blockedSaved;
}

bool WordSegSettings::end()
{
    const bool saved = saveChangedMemos();

    Json configs;
    // Configs that do not parse are replaced by a fresh object. Otherwise the other keys survive,
    // and so do keys inside "wordseg" that are not set below.
    if (!JsonText::parseObject(BaseSettings.configs, &configs))
        configs = Json::object();
    Json wordseg =
        configs.contains("wordseg") && configs["wordseg"].is_object() ? configs["wordseg"] : Json::object();
    wordseg["useuserdict"] = bool(boxes.at(UserDictionaryBox));
    wordseg["uselatin"] = bool(boxes.at(LatinBox));
    wordseg["usenumer"] = bool(boxes.at(DigitsBox));
    wordseg["topattr"] = WordSegTopAttr(boxes).toStdString();
    configs["wordseg"] = wordseg;
    BaseSettings.configs = JsonText::write(configs);
    // Without the data module the choice still takes effect in memory but is not stored.
    if (DM) {
        QSqlQuery query(DM->FConnbase());
        query.prepare(QStringLiteral("update base set configs=:configs"));
        query.bindValue(QStringLiteral(":configs"), BaseSettings.configs);
        query.exec(); // as the settings row always was: a failed write leaves the old stored value
    }
    // Segmentation (the rule tester too) uses the new choice at once, not only after the next start.
    ReadWordSegSettings(BaseSettings);
    return saved;
}

bool WordSegSettings::pumpAndCheckStop(int count)
{
    // An invalid timer pumps at once, so the first call of a loop already handles events; calls
    // within the next 5 ms only return the flag. The timer restarts after runIdle, so time spent
    // there does not count. The flag is read last, to catch a stop made during the pump.
    if (!m_sincePump.isValid() || m_sincePump.elapsed() >= PumpIntervalMs) {
        if (progress.count)
            progress.count(count);
        runIdle();
        m_sincePump.start();
    }
    return m_stop;
}

QStringList WordSegSettings::linesToImport() const
{
    // The memo's text is used with its unsaved edits, not the file on disk.
    if (!userMemo.readOnly)
        return DictionaryLines(userMemo.text);
    // The memo could not show the file: the file's own lines are the user's words.
    const std::optional<QString> text = ReadUserTextFile(userMemo.fileName);
    return text ? DictionaryLines(*text) : QStringList();
}

bool WordSegSettings::updateUserDictionary()
{
    const auto title = [&](const QString &text) {
        if (progress.title)
            progress.title(text);
    };
    const auto count = [&](int n) {
        if (progress.count)
            progress.count(n);
    };
    const auto message = [&](const QString &text, bool error) {
        if (progress.message)
            progress.message(text, error);
    };

    if (!LoadWordSegLib(WordSegLibraryFile)) {
        prompts().information(QStringLiteral("分词模块加载失败"));
        return false;
    }
    UpdatingMark updating(m_updating);
    // A stop left from an earlier run must not end this one.
    m_stop = false;
    if (progress.show)
        progress.show();

    WordSegmenter &segmenter = wordSegmenter();
    // From here on each way out calls endUse, also after a failed beginUse, and the error text is
    // fetched before that call.
    if (!segmenter.beginUse()) {
        message(QStringLiteral("分词模块初始化失败:") + segmenter.lastError(), false);
        segmenter.endUse();
        return false;
    }

    // The previous user words all go: the new dictionary replaces the old one whole.
    title(QStringLiteral("清理用户词"));
    if (!segmenter.canWriteUserDictionary()) {
        message(QStringLiteral("清理用户词库失败 ") + segmenter.lastError(), true);
        segmenter.endUse();
        return false;
    }
    // This loop only counts the old words for the progress display and lets a stop in. Nothing is
    // taken out until installUserDictionary puts the new list in place, so a stop here leaves the
    // old words in use.
    int removed = 0;
    m_sincePump.invalidate();
    for (qsizetype i = 0, n = segmenter.userDictionary().size(); i < n && !pumpAndCheckStop(removed); ++i)
        ++removed;
    count(removed);

    if (!m_stop) {
        message(QStringLiteral("清理用户词库结束 "), false);
        title(QStringLiteral("导入用户词"));
        UserDictionary words;
        int added = 0;
        m_sincePump.invalidate();
        count(0);
        const QStringList lines = linesToImport();
        words.reserve(lines.size());
        for (const QString &line : lines) {
            if (pumpAndCheckStop(added))
                break;
            // Lines that do not parse as a user word are skipped without a message, so the count
            // can be lower than the number of lines.
            if (std::optional<UserWordLine> entry = ParseUserWordLine(line)) {
                words.add(std::move(*entry));
                ++added;
            }
        }
        count(added);
        // The stop flag is tested first, so a half-read list never replaces the full dictionary.
        // words is moved from here and must not be used afterwards.
        if (!m_stop && !segmenter.installUserDictionary(std::move(words))) {
            prompts().information(QStringLiteral("保存用户词库失败:") + segmenter.lastError());
            segmenter.endUse();
            return false;
        }
    }

    message(QStringLiteral("更新词汇结束"), false);
    segmenter.endUse();
    if (m_stop)
        return false;
    // The memos reach their files only after the new dictionary is installed. A failed save has
    // shown its own box and does not turn the finished update into a failure.
    saveChangedMemos();
    return true;
}

/*
 * Turns a text into joined keywords: the words cut by the process-wide segmenter pass the length,
 * tag and blocked-word filters, and the segmenter picks the keywords from those left. The data is
 * loaded by the first call that needs it and is then reused. When loading or beginUse() fails,
 * BaseSettings.wsisvalid is cleared, so later calls return at once with an empty result.
 */
#include "run/wordseg.h"

#include "engine/data/settings.h"
#include "engine/platform/programfolder.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "engine/text/textfile.h"
#include "run/wordsegmenter.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

const QString WordSegLibraryFile = QStringLiteral("dll/wordseg/dict.txt");

namespace {
const QString DefaultSeparator = QStringLiteral(" ");

// The blocked words, read again only when the file changed: items are segmented one after another, and the
// list may hold millions of words.
class BlockedWords
{
public:
    const QSet<QString> &of(const QString &fileName)
    {
        const QFileInfo info(fileName);
        // -1 stands for a missing file, so that its deletion or first appearance counts as a
        // change.
        const qint64 size = info.exists() ? info.size() : -1;
        const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
        if (fileName != m_fileName || size != m_size || modified != m_modified) {
            // The new state is kept before reading, so a file that cannot be read is not tried
            // again until its size or time changes.
            m_fileName = fileName;
            m_size = size;
            m_modified = modified;
            m_words.clear();
            // A file that cannot be read blocks nothing.
            if (const std::optional<QString> text = size >= 0 ? ReadUserTextFile(fileName) : std::nullopt)
                for (const QString &line : DictionaryLines(*text))
                    if (const QString word = line.trimmed(); !word.isEmpty())
                        m_words.insert(word.toCaseFolded());
        }
        return m_words;
    }

private:
    QString m_fileName;
    qint64 m_size = -1;
    QDateTime m_modified;
    QSet<QString> m_words;
};

BlockedWords &blockedWords()
{
    static BlockedWords words;
    return words;
}

QSet<QString> excludedTagSet(const QString &excludedTags)
{
    // These two are excluded whatever the request says: "n, v" gives x, w, n and v.
    QSet<QString> tags = {QStringLiteral("x"), QStringLiteral("w")};
    for (const QString &tag :
         excludedTags.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts))
        tags.insert(tag);
    return tags;
}

qsizetype characterCount(const QString &word)
{
    qsizetype count = 0;
    // A surrogate pair counts as one character, and so does a lone half: "a" followed by one emoji
    // stored as a pair is 3 units but 2 characters.
    for (qsizetype i = 0; i < word.size(); ++i)
        if (!word.at(i).isLowSurrogate() || i == 0 || !word.at(i - 1).isHighSurrogate())
            ++count;
    return count;
}

void switchSegmentationOff(const QString &warning)
{
    AddWorkLog(WorkView::Info, warning, LogColour::Purple);
    BaseSettings.wsisvalid = false;
}

class NetOperation
{
public:
    NetOperation() { BeginNetOp(); }
    ~NetOperation() { EndNetOp(); }
    // A copy would end the same operation twice.
    NetOperation(const NetOperation &) = delete;
    NetOperation &operator=(const NetOperation &) = delete;
};
} // namespace

WordSegmenter &wordSegmenter()
{
    static WordSegmenter segmenter;
    return segmenter;
}

bool LoadWordSegLib(const QString &path)
{
    const QString file = QDir::isAbsolutePath(path) ? path : ProgramFolder() + path;
    WordSegmenter &segmenter = wordSegmenter();
    // The full path is compared, so a different dictionary file still goes to load().
    if (segmenter.isLoaded() && segmenter.dictFile() == file)
        return true;
    return segmenter.load(file);
}

void UnloadWordSegLib()
{
    wordSegmenter().unload();
}

bool SegmentWords(const SegmentWordsRequest &request, QString &result)
{
    result.clear();
    const QString text = request.text.trimmed();
    if (!BaseSettings.wsisvalid || text.isEmpty())
        return true;
    if (!LoadWordSegLib(WordSegLibraryFile)) {
        switchSegmentationOff(QStringLiteral("警告：分词模块DLL文件加载失败，无法启用分词"));
        return false;
    }
    // The scheduler starts nothing while segmentation runs.
    NetOperation netOperation;
    const QString separator = request.separator.isEmpty() ? DefaultSeparator : request.separator;
    WordSegmenter &segmenter = wordSegmenter();
    // From here on each return has to call endUse() itself; only the net operation is ended by its
    // guard.
    if (!segmenter.beginUse()) {
        switchSegmentationOff(QStringLiteral("警告：分词初始化失败，无法启用分词"));
        segmenter.endUse();
        return false;
    }
    // The reference stays good through the loop, as only another call of of() can change the set.
    const QSet<QString> &blocked = blockedWords().of(BaseSettings.wsbaddict);
    const QSet<QString> excluded = excludedTagSet(request.excludedTags);
    QStringList kept;
    for (const WordSegToken &token : segmenter.cut(text, request.useUserDictionary)) {
        if (runState().StopRequested) {
            segmenter.endUse();
            return false;
        }
        const qsizetype length = characterCount(token.word);
        // Both length limits are inclusive: 2 and 4 keep words of 2 to 4 characters. The word is
        // case-folded because the blocked words were, while tags must match exactly.
        if ((!blocked.isEmpty() && blocked.contains(token.word.toCaseFolded())) ||
            length < request.minimumLength || length > request.maximumLength || excluded.contains(token.tag))
            continue;
        kept.append(token.word);
    }
    result = segmenter.keywords(kept, request.keywordCount).join(separator);
    segmenter.endUse();
    return true;
}

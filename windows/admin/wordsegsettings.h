#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One box of the segmentation settings' tag table: a caption and either the tags it lets through or the
// option it stands for ("useuserdict", "uselatin", "usenumer").
struct WordSegBox
{
    QString caption;
    QStringList tags;
    QString option;
};

// The 28 boxes in their order.
const QList<WordSegBox> &WordSegBoxes();
constexpr int WordSegBoxCount = 28;
constexpr int UserDictionaryBox = 0;
constexpr int LatinBox = 26;
constexpr int DigitsBox = 27;

// "topattr" for the boxes: "," and the tags of every cleared box 1 to 25, in order, then ",x,w".
QString WordSegTopAttr(const QList<bool> &boxes);

// One of the two dictionary memos: the file it shows and what became of it.
struct DictionaryMemo
{
    QString fileName;
    qint64 maxBytes = 0;
    QString tooLargeMessage;
    QString text;         // as the memo shows it, lines joined by "\n"
    bool changed = false; // edited since loaded or saved
    // The file could not be shown (too large, unreadable): the memo is empty and must never be saved over
    // the file, which it would empty.
    bool readOnly = false;
};

// The logic of the segmentation settings window, without the window: the boxes and the two memos, their
// loading and saving, and the update of the segmenter's user dictionary from the user memo.
class WordSegSettings
{
public:
    WordSegSettings();

    QList<bool> boxes;
    DictionaryMemo userMemo;
    DictionaryMemo blockedMemo;

    // Boxes from the stored settings, memos from their files (a file over its size is not shown and the
    // size message is given).
    void init();
    // Saves each changed memo to its file and the boxes into the stored settings, which the program then
    // uses at once. False when a memo could not be saved (it stays changed; the box says which).
    bool end();

    // Builds the segmenter's user dictionary from the user memo's lines (the file's, when the memo could not
    // show it), puts it in force and saves it; then saves the changed memos. A stop changes and saves
    // nothing. True when the update completed.
    bool updateUserDictionary();
    void requestStop() { m_stop = true; }
    bool isUpdating() const { return m_updating; }

    // What the window shows while an update runs.
    struct Progress
    {
        std::function<void()> show;                                   // the three labels appear
        std::function<void(const QString &title)> title;              // ltitle
        std::function<void(int count)> count;                         // lwcount
        std::function<void(const QString &text, bool error)> message; // lmsg, red for an error
    };
    Progress progress;

private:
    bool saveMemo(DictionaryMemo &memo);
    bool saveChangedMemos();
    QStringList linesToImport() const;
    // Lets events through every few milliseconds (the first call of a phase at once); true on a stop.
    bool pumpAndCheckStop(int count);

    bool m_stop = false;
    bool m_updating = false;
    QElapsedTimer m_sincePump;
};

#pragma once

#include <QString>

#include <vector>

// One piece of a text that a long list of synonym lines is run over, one replace-all after the other. Each
// replace-all gives exactly what ReplaceAllNoCase gives on the whole piece, but the piece is kept in blocks
// of about two thousand characters, each with its case-folded copy and a small bitmap of the characters and
// character pairs it holds: a line whose word a block cannot hold skips that block without reading it, and
// a replacement rebuilds only the blocks it touches. Most lines of a large synonym list match nowhere in a
// given piece, so a pass costs a few lookups per block instead of a scan of the whole piece.
class SynonymPiece
{
public:
    explicit SynonymPiece(const QString &text);

    // Replaces every occurrence of foldedOld (already case-folded with foldCase) in the case-folded piece,
    // left to right and without overlap, by newText. Returns whether anything was replaced.
    bool replaceAll(const QString &foldedOld, const QString &newText);

    QString text() const;
    qsizetype size() const;

private:
    static constexpr int BitmapBits = 1 << 16;
    struct Block
    {
        QString text;
        QString folded;
        std::vector<quint64> bitmap; // BitmapBits bits
        bool plain;                  // no surrogate units
    };
    struct Needle;

    // folded: the text's case-folded copy when the caller has it, else empty.
    static Block makeBlock(QString text, QString folded);
    void appendBlocks(const QString &text, const QString &folded = QString());
    static QString replaceAt(const QString &run, const std::vector<qsizetype> &found, size_t first,
                             size_t end, qsizetype base, qsizetype length, const QString &newText);
    void updateStarts();
    qsizetype blockAt(qsizetype position) const;
    bool matchesAt(qsizetype position, const Needle &needle) const;
    qsizetype findFrom(qsizetype position, const Needle &needle) const;
    qsizetype findInBlock(qsizetype block, qsizetype from, const Needle &needle) const;
    qsizetype findAcrossEnd(qsizetype block, qsizetype from, const Needle &needle) const;
    void rebuild(const std::vector<qsizetype> &found, qsizetype length, const QString &newText);
    void keepPairsWhole();

    std::vector<Block> m_blocks;
    std::vector<qsizetype> m_starts; // start of each block in the piece, plus the piece's size at the end
};

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// RAR archives for the updater's tests. No free RAR writer is packaged, and extraction only needs stored
// entries, so this writes the RAR 4 format by hand: the marker, the archive header, one file header with
// its data per entry (method "store", a Unix host so the mode is the entry's own) and the end block, each
// header with its CRC.
struct RarEntry
{
    enum Kind
    {
        File,
        Folder,
        Symlink, // data is the link's target
    };
    QString name; // as stored: "/" between folders, or anything a test wants to try
    QByteArray data{};
    Kind kind = File;
};

QByteArray MakeStoredRar(const QList<RarEntry> &entries);

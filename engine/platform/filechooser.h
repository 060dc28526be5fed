#pragma once

#include <QString>

#include <optional>

// Every file and folder dialog of the program goes through this interface: the program installs one that
// shows Qt's dialogs over the active window, tests install a recording fake that answers from a queue, so
// no test ever waits on a dialog.
//
//     const std::optional<QString> path = fileChooser().saveFile({.caption = QStringLiteral("导出词表"),
//                                                                 .proposal =
//                                                                 QStringLiteral("伪原创词表.txt")});
//     if (!path)
//         return; // cancelled
class FileChooser
{
public:
    // What a dialog shows. proposal is the file name a save dialog proposes (a bare name or a path), the
    // folder a folder dialog starts in, or the file or folder an open dialog starts at; empty: the dialog's
    // own choice. filter is a Qt name filter such as "图片文件 (*.jpg *.png)"; empty: every file.
    struct Request
    {
        QString caption{};
        QString filter{};
        QString proposal{};
    };

    virtual ~FileChooser() = default;

    // The chosen path, or nullopt when the user cancelled.
    virtual std::optional<QString> openFile(const Request &request) = 0;
    virtual std::optional<QString> saveFile(const Request &request) = 0;
    virtual std::optional<QString> chooseFolder(const Request &request) = 0;
};

// The installed file chooser; one that cancels every dialog until one is set.
FileChooser &fileChooser();

/*
 * Asks for files and folders through Qt's static dialogs, which block until the user answers. Each
 * method first checks that the platform can show a box, then turns the returned path into an
 * optional.
 */
#include "gui/qtfilechooser.h"

#include "gui/qtprompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QWidget>

namespace {
// A modal window blocks the others, so it comes first. The result is null when no window is
// active, and the dialog then has no parent.
QWidget *dialogOwner()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// Qt reports a cancelled dialog as an empty path.
std::optional<QString> chosen(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    return path;
}
} // namespace

std::optional<QString> QtFileChooser::openFile(const Request &request)
{
    if (!QtPrompts::canShowBoxes())
        return std::nullopt;
    return chosen(
        QFileDialog::getOpenFileName(dialogOwner(), request.caption, request.proposal, request.filter));
}

std::optional<QString> QtFileChooser::saveFile(const Request &request)
{
    if (!QtPrompts::canShowBoxes())
        return std::nullopt;
    return chosen(
        QFileDialog::getSaveFileName(dialogOwner(), request.caption, request.proposal, request.filter));
}

std::optional<QString> QtFileChooser::chooseFolder(const Request &request)
{
    if (!QtPrompts::canShowBoxes())
        return std::nullopt;
    return chosen(QFileDialog::getExistingDirectory(dialogOwner(), request.caption, request.proposal));
}

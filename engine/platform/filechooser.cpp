/*
 * Hands out the installed file chooser, or a shared fallback that answers every request as
 * cancelled. Callers thus get a usable reference without a null check, and the pointer is looked
 * up anew on each call.
 */
#include "engine/platform/filechooser.h"

#include "engine/platform/services.h"

namespace {
class CancellingFileChooser final : public FileChooser
{
public:
    std::optional<QString> openFile(const Request &) override { return std::nullopt; }
    std::optional<QString> saveFile(const Request &) override { return std::nullopt; }
    std::optional<QString> chooseFolder(const Request &) override { return std::nullopt; }
};
} // namespace

FileChooser &fileChooser()
{
    static CancellingFileChooser cancelling;
    FileChooser *installed = services().fileChooser;
    return installed ? *installed : cancelling;
}

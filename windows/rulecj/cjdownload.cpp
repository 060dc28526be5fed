/*
 * Builds the download page and ties its switch and three memos to the window's values under their
 * object names. Each memo gets a check for when it is left, and the three save methods run the
 * same check functions again when the rule is saved, so both moments accept the same text. The
 * attribute check also depends on the download switch.
 */
#include "windows/rulecj/cjdownload.h"

#include "windows/rulecj/cjcheckedfields.h"
#include "windows/rulecj/cjoptionhelp.h"
#include "windows/rulecj/cjpagekit.h"
#include "windows/rulecj/frm_pz_cj.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace CjPageKit;

namespace {
// Never refuses: the message stays empty and just the tidied lines go back.
FieldCheck tidiedOnly(const QString &text)
{
    return {TidyLines(text), QString()};
}
} // namespace

CjDownload::CjDownload(TFrm_pz_cj &window) : QObject(&window), m_window(window)
{
    QWidget *page = window.page(CjPage::Download);
    auto *layout = static_cast<QVBoxLayout *>(page->layout());

    down = new QCheckBox(QStringLiteral("启用下载"), page);
    down->setObjectName(QStringLiteral("down"));
    layout->addLayout(CjCheckedFields::switchHeader(
        down, helpIcon(page, QStringLiteral("help_down"), CjOptionHelp::download())));

    filedownsign = ruleMemo(page, QStringLiteral("filedownsign"));
    filetype = ruleMemo(page, QStringLiteral("filetype"));
    filedownurl = ruleMemo(page, QStringLiteral("filedownurl"));
    auto *columns = new QGridLayout;
    // One table drives both the layout and the binding, so a further memo needs one row here
    // besides its checks.
    const struct
    {
        QPlainTextEdit *memo;
        const char *caption;
        bool required;
    } fields[] = {
        {filedownsign, "文件网址HTML属性名:", true},
        {filetype, "下载文件扩展名:", false},
        {filedownurl, "动态下载Url:", false},
    };
    int column = 0;
    for (const auto &field : fields) {
        columns->addWidget(fieldCaption(page, QString::fromUtf8(field.caption), field.required), 0, column);
        columns->addWidget(field.memo, 1, column);
        ++column;
    }
    columns->setRowStretch(1, 1);
    layout->addLayout(columns, 1);

    m_window.bind(down, QStringLiteral("down"));
    for (const auto &field : fields) {
        // The object name is also the key of the value, so renaming a memo changes what it is
        // bound to.
        m_window.bind(field.memo, field.memo->objectName());
        m_window.onUserEdit(field.memo, [this] { m_window.markListChanged(); });
    }
    CjCheckedFields::checkOnExit(m_window, filetype, CheckFileExtensions, {.marked = true});
    CjCheckedFields::checkOnExit(m_window, filedownurl, tidiedOnly, {.marked = true});
    CjCheckedFields::checkOnExit(
        m_window, filedownsign,
        [this](const QString &text) { return CheckFileAttributes(text, down->isChecked()); },
        {.marked = true, .setsSaveOk = true});
}

bool CjDownload::filetypeSaveCheck()
{
    return CjCheckedFields::checkOnSave(m_window, filetype, CheckFileExtensions);
}

bool CjDownload::filedownurlSaveCheck()
{
    return CjCheckedFields::checkOnSave(m_window, filedownurl, tidiedOnly);
}

// Reads the switch anew, since it may have changed after the memo was last left.
bool CjDownload::filedownsignSaveCheck()
{
    return CjCheckedFields::checkOnSave(m_window, filedownsign, [this](const QString &text) {
        return CheckFileAttributes(text, down->isChecked());
    });
}

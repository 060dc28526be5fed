#pragma once

#include <QObject>

class QCheckBox;
class QPlainTextEdit;
class TFrm_pz_cj;

// Page "文件下载" of the collection-rule editor: whether files are downloaded ("启用下载" down), the
// attributes that hold file links (filedownsign), the extensions to download (filetype) and the dynamic
// links (filedownurl), one per line each.
class CjDownload : public QObject
{
    Q_OBJECT
public:
    explicit CjDownload(TFrm_pz_cj &window);

    // The checks of the page as steps of saving, in the order the save runs them.
    bool filetypeSaveCheck();
    bool filedownurlSaveCheck();
    bool filedownsignSaveCheck();

private:
    TFrm_pz_cj &m_window;
    QCheckBox *down = nullptr;
    QPlainTextEdit *filedownsign = nullptr;
    QPlainTextEdit *filetype = nullptr;
    QPlainTextEdit *filedownurl = nullptr;
};

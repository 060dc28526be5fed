#pragma once

#include "windows/admin/wordsegsettings.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The word-segmentation settings ("中文分词设置"): which tags reach the keywords, the user dictionary and
// the blocked words. The window shows and forwards; WordSegSettings does the work.
class Tfrm_wordseg : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_wordseg(QWidget *parent = nullptr);

    // Creates the window into its one global reference, centred on the main window, shows it modally and
    // frees it when it closes.
    static void showSettings(QWidget *mainWindow);
    static Tfrm_wordseg *current();

    void wordseg_Init();
    bool wordseg_End();
    bool updateuserdict();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void buildBoxes();
    QWidget *buildMemo(const QString &caption, QPlainTextEdit *&memo, const QString &helpName,
                       const QString &helpTitle, const QString &helpFirstLine);
    void memoEdited(QPlainTextEdit *memo);
    void showSettingsInWindow();
    void takeSettingsFromWindow();
    void Btn_doClick();
    void setUpdating(bool updating);

    WordSegSettings m_settings;
    QGroupBox *cgwsattr = nullptr;
    QList<QCheckBox *> m_boxes;
    QPlainTextEdit *muserdict = nullptr;
    QPlainTextEdit *mbaddict = nullptr;
    QLabel *ltitle = nullptr;
    QLabel *lwcount = nullptr;
    QLabel *lmsg = nullptr;
    QPushButton *Btn_ok = nullptr;
    QPushButton *Btn_do = nullptr;
    bool m_activated = false;
    bool m_loading = false;
    bool m_closeAfterUpdate = false;
};

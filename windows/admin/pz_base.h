#pragma once

#include <QDialog>

class QDataWidgetMapper;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSqlTableModel;
class PasswordBinding;
class RadioChoice;
class WideNumberEdit;

// The basic settings ("基本设置"): the base row of the settings database, three values of Orvinta.ini
// [base] and the start with the desktop session. The window shows and forwards; BaseSettingsForm
// (basesettings.h) holds the presets and applies what "确定" saves.
class Tfrm_base : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_base(QWidget *parent = nullptr);
    ~Tfrm_base() override;

    // Creates the window into its one global reference, centred on the main window, shows it modally and
    // frees it when it closes.
    static void showSettings(QWidget *mainWindow);

    // The executable the autostart entry starts; the running program's own path unless a test sets one.
    void setProgramPath(const QString &path) { m_programPath = path; }

    void proxy_init();
    bool Btn_okClick();

    void done(int result) override;

private:
    QWidget *buildWorkTab();
    QWidget *buildIdentityTab();
    QWidget *buildFontTab();
    QLineEdit *boundLine(const QString &name, int maxLength);
    void bindRow();
    void setUserAgent(const QString &text);
    void useBrowserUserAgent();
    void showSample(const QString &family);

    QSqlTableModel *m_model = nullptr;
    QDataWidgetMapper *m_mapper = nullptr;
    PasswordBinding *m_passwords = nullptr;
    RadioChoice *isproxy = nullptr;
    QLineEdit *proxyurl = nullptr;
    WideNumberEdit *proxyport = nullptr;
    QLineEdit *proxyuser = nullptr;
    QLineEdit *proxypwd = nullptr;
    WideNumberEdit *Eaccerr = nullptr;
    WideNumberEdit *ereboot = nullptr;
    QPlainTextEdit *dbuserAgent = nullptr;
    QListWidget *fontlist = nullptr;
    QLabel *sample = nullptr;
    QString m_programPath;
};

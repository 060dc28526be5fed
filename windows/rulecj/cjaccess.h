#pragma once

#include <QObject>

class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TFrm_pz_cj;

// Page "访问设置" of the collection-rule editor: the login address (URLlogin) with "获取Cookies", which
// opens the login browser and stores the cookies it captured; the cookies sent with every request
// (lgcookies) and whether fetches may update them (the configs member syncookies); the user agents the
// rule picks from (the configs member useragents), edited in place, with the browser's own agent and
// seven presets to append.
class CjAccess : public QObject
{
    Q_OBJECT
public:
    explicit CjAccess(TFrm_pz_cj &window);

    // The shown rule: syncookies and the user agents.
    void load();
    // A rule with no login address of its own gets the first address of its list, as an edit of the row.
    void login_init();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLogin();
    void buildUserAgents();
    void getCookies();
    void addUserAgentLine();
    void deleteUserAgentLines();
    void editUserAgentLine();
    void appendUserAgent(const QString &agent);
    void tidyUserAgents();
    void userAgentsChanged();

    TFrm_pz_cj &m_window;
    QPlainTextEdit *URLlogin = nullptr;
    QPushButton *btn_getcookies = nullptr;
    QPlainTextEdit *lgcookies = nullptr;
    QCheckBox *syncookies = nullptr;
    QListWidget *Luseragents = nullptr;
    int m_loadingAgents = 0;
};

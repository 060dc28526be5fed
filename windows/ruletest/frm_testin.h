#pragma once

#include "windows/ruletest/ruletester.h"

#include <QDialog>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The test input window "规则测试": the prompt, a URL bar (purl: the address box mlink and "采集源代码"
// btn_get, which fetches the address into the content box; Enter in the address box does the same) and the
// content box Mcontent; "测试" closes with the content, "取消" without. Closing, any way, requests a stop and
// aborts the running request (a fetch the user gave up on).
class Tfrm_TestIn : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_TestIn(QWidget *owner = nullptr);
    ~Tfrm_TestIn() override;

    // Shows the request: prompt, URL bar, address and content.
    void setRequest(const TestInputRequest &request);
    QString content() const;

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void btn_getClick();
    void keepFirstLine();

    TestInputRequest m_request;
    bool m_fetching = false;
    QLabel *headp = nullptr;
    QGroupBox *purl = nullptr;
    QPlainTextEdit *mlink = nullptr;
    QPushButton *btn_get = nullptr;
    QGroupBox *contentBox = nullptr;
    QPlainTextEdit *Mcontent = nullptr;
    QPushButton *btn_Indo = nullptr;
    QPushButton *btn_incancel = nullptr;
};

// The input window as the tester asks for it: made into its global reference, shown modally, freed after it
// closed. The content box's text when "测试" was clicked, else nullopt.
std::optional<QString> AskTestInput(const TestInputRequest &request);

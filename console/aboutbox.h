#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;

// The about box "关于 Orvinta": product name, version, the project's notice and the product web site
// ([product] site of Orvinta.ini), which a click opens in the browser when it is a web address.
class TAboutBox : public QDialog
{
    Q_OBJECT

public:
    explicit TAboutBox(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_weburl = nullptr;
    QString m_site;
};

// The about box's global reference: set while the box exists, cleared when it is freed.
extern QPointer<TAboutBox> AboutBox;

// Creates the about box on first use and shows it modally; it frees itself when it closes.
void ShowAboutBox();

// The two notice lines of the box; the second names the given year.
QString AboutNoticeLine();
QString AboutCopyrightLine(int year);

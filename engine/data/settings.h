#pragma once

#include <QByteArray>
#include <QString>

// The global settings: the one row of table `base`, with the defaults the program gives missing values.
struct TRDATABASE
{
    bool have = false; // the `base` row was found
    QString errmsg;
    QString lockpwd;
    QString Trojancode;
    QString userAgent;  // replaced during a run by a line of the collection rule's user-agent list
    int delaytime = 30; // replaced during a run by the plan's nextplandelay
    int trymax = 2;     // attempts of a network operation: column trymax + 1
    int isproxy = 0;
    QString proxyURL;
    int proxyport = 0;
    QString proxyuser;
    QString proxypwd;
    bool proxyget = false;
    QString recplansel;
    QString autoplan = QStringLiteral(","); // timed plans the scheduler has switched on: ",id,id,"
    bool isloginrun = false;
    bool ismini = false;
    bool isauto = false;
    bool autoupdate = false;
    QString allautoplan = QStringLiteral(","); // every plan with istime: ",id,id,"
    int reccj = 0;
    int recmg = 0;
    int recpost = 0;
    int recplan = 0;
    int readtimeout = 60; // seconds
    QString transrule;
    QString transrule2;
    QString transruleyd;
    bool istrimrule = false;
    QString acceptlan;
    QString configs;
    bool wsuseuser = true;
    bool wsuselatin = false;
    bool wsusenumer = false;
    QString wstopattr;
    QString wsuserdict;
    QString wsbaddict;
    bool wsisvalid =
        false;          // set by the work console from the segmentation library; never touched by the load
    QByteArray apppath; // program folder in the ANSI code page
};

// The run-time state beside the settings.
struct TRdataconfig
{
    bool islock = false; // the configuration lock is on
    QString inipathname; // full path of Orvinta.ini
    int postsucceed = 0; // articles published in the current plan run
};

extern TRDATABASE BaseSettings;
extern TRdataconfig DataConfig;

// Built-in result-cutting templates of the translation services, used when the settings leave them empty.
extern const QString DefaultTransRule;
extern const QString DefaultTransRule2;
extern const QString DefaultTransRuleYd;

// Fills BaseSettings (and NetAttempts, ReadTimeoutSeconds) from table `base` of the settings database. Never
// fails loudly: without a row `have` stays false; a database error leaves what was filled so far.
void LoadBaseSettings();
// The word-segmentation settings (wsuseuser, wsuselatin, wsusenumer, wstopattr) from member "wordseg" of
// s.configs; defaults for whatever is missing or not JSON.
void ReadWordSegSettings(TRDATABASE &s);

// DataConfig: the lock from BaseSettings.lockpwd, the INI path in the program folder, no articles published;
// the regular-expression limits from the INI file.
void InitIniPath();
// Applies the match, depth and heap limits of section "regex" of the INI file to every later match.
void LoadRegexLimits(const QString &iniPath);

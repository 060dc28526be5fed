#pragma once

#include <QString>
#include <QtGlobal>

// In-memory copies of one collection rule, intermediate rule, publishing rule and plan, as their loaders
// (engine/loaders.h) fill them from the settings database. Every record begins with have (the row was
// loaded and is usable) and errmsg (why not). Fields keep the names of their columns.

// One collection rule (table rule_c).
struct TRDataCj
{
    bool have = false;
    QString errmsg;
    int id = 0;
    QString name;
    QString Urllist;
    QString RLlist;
    QString RLlisttitle;
    QString Urlfile;
    int subpagemax = 0;
    int subpageflag = 0;
    bool subpagepost = false;
    QString RLpage;
    QString subpageRL;  // column RLpageurl
    QString subpageurl; // column URLpage
    QString subpageRL2;
    QString subpageurl2;
    QString subpagestart;
    QString subpageend;
    qint64 subpagestep = 0; // the editor allows steps far beyond 32 bits
    QString subpagecode;
    QString subpageendcode;
    int spcodevalid = 0;
    int spendcodevalid = 0;
    int len_t = 0;
    int lentl = 0;
    QString urlattr; // one attribute a line in the row, alternatives joined by "|" here
    QString ljxzlw;
    bool down = false;
    QString URLlogin;
    QString lgcookies;
    QString filetype;
    QString filedownurl;
    QString filedownsign; // escaped for a pattern, alternatives joined by "|"
    QString userparaname;
    QString userpararule;
    QString userparaflag;
    QString useragents;
    // The line of useragents the load picked at random for this run, empty when the list is empty. The
    // loader only chooses; the caller makes it the run's agent (BaseSettings.userAgent, or
    // PageRequest::userAgent).
    QString pickedUserAgent;
    int sort = 0;
    bool getall = false;
    int getnum = 0;
    QString pagesname;
    QString pagesitem;
    QString pagesrule; // not loaded
    QString pagesurl;  // not loaded
    QString zhengliname;
    QString zhengliitem;
    bool Compresspage = false;
    int charset = 0;
    QString usercodepage;
    int codepage = 0; // charset, or usercodepage as a number when charset is 1
    int accessdelay = 0;
    bool isurlencode = false;
    bool cachecontrol = false;
    bool usegetpost = false;
    QString testurl;
    bool usessl = false;
    bool listnorefer = false;
    bool syncookies = false;
    bool containheader = false;
    QString mlistpages;
    bool ismlist = false;
    QString pageconfig;
    QString configs;
    bool isupdatejson = false; // the page configuration was built from the older columns at this load
};

// One intermediate rule (table rule_key).
struct TRDataKey
{
    bool have = false;
    QString errmsg;
    int id = 0;
    QString name;
    QString key_title;
    QString key_content;
    QString mg_title;
    QString mg_content;
    QString synword;
    int usenum = 0;
    int psortlevel = 0;
    QString wordsplit;
    bool imgmark = false;
    QString imgmarkfilename;
    int imgwz = 0;
    int imgalpha = 0;
    float logow = 0;
    float logoh = 0;
    bool imgwzrandom = false;
    QString configs;
};

// One publishing rule (table rule_post). The passwords are held in the clear, as read through the
// secret store.
struct TRDataPost
{
    bool have = false;
    QString errmsg;
    int id = 0;
    QString name;
    QString URLchk;
    QString URLpost;
    QString URLreply;
    QString replyfield;
    bool isreply = false;
    // Title and body length limits in characters; the body's upper limit may exceed 32 bits.
    qint64 Len_t_s = 0;
    qint64 Len_t_l = 0;
    qint64 Len_c_s = 0;
    qint64 Len_c_l = 0;
    bool iscut = false;
    QString ptitle;
    QString pcontent;
    QString puser;
    QString ppsw;
    QString pfiles;
    QString psurl;
    QString prlyno;
    QString para1;
    QString userlist;
    bool accountmod = false;
    QString paralist;
    QString paralistvalue;
    bool FTP = false;
    QString FTPserver;
    int FTPport = 21;
    QString FTPuser;
    QString FTPpsw;
    int FTPpasv = 0;
    int ftpproxytype = 0; // column ftpisproxy
    QString ftpproxyurl;
    int ftpproxyport = 80;
    QString ftpproxyuser;
    QString ftpproxypwd;
    QString filesubpath;
    bool useftps = false;
    bool usesftp = false;
    int charsetcp = 0; // column codepage
    QString usercodepage;
    int codepage = 0;
    QString TransLang;
    QString TransLang_s;
    QString TransLang_d;
    QString TransItems; // ",item,item,"
    QString TransParas; // ",name,name,"
    int transmod = 0;
    QString pathfile;
    QString Urlfile;
    bool isloginpost = false;
    QString postcookies;
    QString postokcode;
    QString postaddurl;
    QString postreferer;
    bool isubb = false;
    bool iscrlf = false;
    int ftpdelay = 0;
    bool syncookies = false;
    QString configs;
};

// One plan (table plan).
struct TRDataPlan
{
    bool have = false;
    QString errmsg;
    int id = 0;
    QString name;
    int rulecj = 0;
    int rulemg = 0;
    int rulepost = 0;
    bool deldownfile = false;
    bool forcepost = false;
    bool delerrfile = false;
    bool selfchk = false;
    int chkmode = 0;
    QString prename;
    QString filepath;
    QString filesubpath;
    bool postsort = false;
    int plandelaymin = 30; // column plandelay
    int plandelaymax = 0;
    int nextplandelay = 0;
    bool istime = false;
    QString autotime;
    int dayaction = 0;
    int postnum = 0;
    bool keepfilename = false;
    int samefile = 1;
    bool log_use = false;
    int log_type = 0;
    QString log_path;
    int log_maxsize = 100; // KB
    int log_cycle = 2;
    bool log_datainfo = false;
    bool log_datapost = false;
    bool log_dataresult = false;
    QString log_currfile;
    bool nosaveclist = false;
    bool autorepost = false;
    QString configs;
};

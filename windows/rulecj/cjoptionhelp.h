#pragma once

#include "windows/rulecj/cjpagekit.h"

// The help texts of the option pages of the collection-rule editor: "基本设置" (addresses), "数据分页",
// "文件下载" and "访问设置".

namespace CjOptionHelp {
CjHelp urlAttributes(); // 有效网址HTML属性名
CjHelp urlExceptions(); // 网址修正例外
CjHelp pagingLogic();   // 数据分页: 逻辑方式
CjHelp pagingCollect(); // 数据分页: 采集方式
CjHelp download();      // 文件下载
CjHelp cookies();       // 登录网址(获取Cookies)
CjHelp userAgents();    // 访问标识(UserAgent)
} // namespace CjOptionHelp

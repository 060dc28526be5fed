#pragma once

#include "windows/pagekit.h"

// The help texts of the publishing-rule editor's icons (Image1 ... Image13), each a title and a text for the
// help window.
using PostHelp = HelpText;

namespace PostHelpTexts {
PostHelp checkAddress();     // Image1: 检查网址
PostHelp reply();            // Image2: 回复
PostHelp parameterNames();   // Image3: 发布项
PostHelp postAddress();      // Image4: 发布网址
PostHelp parameterValues();  // Image5: 参数取值
PostHelp files();            // Image6: 文件设置
PostHelp referer();          // Image7: 来源网址
PostHelp simulatedPosting(); // Image8: 模拟发布
PostHelp accounts();         // Image9: 帐号密码队列
PostHelp successCode();      // Image12: 发布成功特征码
PostHelp translation();      // Image13: 翻译对象参数表
} // namespace PostHelpTexts

#pragma once

#include "windows/rulecj/cjpagekit.h"

// The help texts of the collection pages ("采集页") and data items ("数据项") of the collection-rule editor,
// and the hints the insert buttons of "指定格式:" give the input dialog.

namespace CjPagesHelp {
CjHelp pages();          // 采集页
CjHelp itemName();       // 数据项名称
CjHelp itemRule();       // 采集规则
CjHelp itemFix();        // 指定格式
CjHelp itemRegex();      // 正则表达式
CjHelp itemFiles();      // 文件选项
CjHelp itemProcessing(); // 数据处理

// The hint of the insert button "数据项" (the other buttons share the tag editor's hints).
QString itemReferenceHint();
} // namespace CjPagesHelp

#pragma once

#include "windows/rulecj/cjpagekit.h"

// The help texts of the list settings ("列表设置") of the collection-rule editor.

namespace CjListHelp {
CjHelp listUrls();      // 列表网址
CjHelp listArea();      // 列表区域规则
CjHelp listAnalysis();  // 列表分析规则
CjHelp urlTemplate();   // 网址合成, on both sub-pages
CjHelp levelAnalysis(); // 多层列表: 列表分析规则
CjHelp levelArea();     // 多层列表: 列表区域规则
} // namespace CjListHelp

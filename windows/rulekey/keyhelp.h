#pragma once

#include "windows/pagekit.h"

// The help texts of the intermediate-rule editor's icons (Image1 ... Image6).
namespace KeyHelpTexts {
HelpText sensitiveWords(); // Image1: 敏感词
HelpText keywords();       // Image2: 关键词
HelpText useCount();       // Image3: 词条使用数
HelpText wordList();       // Image4: 替换词表
HelpText shuffle();        // Image5: 段落乱序
HelpText watermark();      // Image6: 水印设置
} // namespace KeyHelpTexts

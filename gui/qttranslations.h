#pragma once

// Qt's own texts in Simplified Chinese: the standard buttons of message boxes and dialogs ("确定", "取消",
// "是", "否"), file choosers, the context menus of text fields. The program's own texts are Chinese
// already; without this Qt's parts of them would be English. True when the translations were found and
// installed; without them (Qt's translations not installed) Qt's texts stay English and nothing else
// changes.
bool installQtChineseTranslations();

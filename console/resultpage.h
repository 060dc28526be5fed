#pragma once

#include <QString>

// The returned information ("返回信息") as a page for the browser: the section markers stand out in green.
QString resultPageHtml(const QString &resultText);
// Writes the page into a file of the user's temporary folder that only the user can read; its path, or
// empty when it could not be written.
QString writeResultPage(const QString &html);

#pragma once

#include "engine/data/articlejob.h"

#include <QString>

// The intermediate rule's watermark on a downloaded picture. Result codes: 0 marked or nothing to do
// (marking off, not a picture name, the picture smaller than the logo asks), 1 no logo file named, 2 the
// picture is missing, 3 the logo is missing, 4 the picture cannot be read or written back, 5 the logo cannot
// be read, 6 marking or writing failed (the file is as it was). A watermark problem never fails the article.
int AddWatermark(const TRDataFile &job, const QString &path);

// The purple warning of a result ("警告：..."); nothing for 0.
void LogWatermarkResult(int result);

#pragma once

#include <QByteArray>

// What the watermark needs from a JPEG file's own markers, read without decoding it.

// The quality (1 to 100) at which the file's luminance quantisation table is the standard table scaled as
// JPEG encoders scale it; the closest one for tables of other origin. -1 when the file has no luminance
// table (or is not a JPEG).
int EstimateJpegQuality(const QByteArray &bytes);

// True when the file's markers run from the start-of-image to an end-of-image marker through complete
// segments and scans. A truncated file decodes "successfully" with a grey lower part, and saving that over
// the original would destroy the picture.
bool JpegIsComplete(const QByteArray &bytes);

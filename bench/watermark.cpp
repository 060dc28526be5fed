// The watermark on a 2-megapixel JPEG and PNG (a photo-like picture): MarkPictureFile (read by content,
// quality estimated, logo drawn, written through a temporary file) against a plain QImage load and save of
// the same file at the same quality, in one run (goal: at most 1.3 times).
#include "run/picture/picturefile.h"
#include "run/picture/watermarkpaint.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// Smooth areas, edges and grain, as a photograph has.
QImage photoLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grain = int(random.bounded(24)) - 12;
            line[x] =
                qRgb(qBound(0, (x * 255) / width + grain, 255), qBound(0, (y * 255) / height + grain, 255),
                     qBound(0, ((x + y) % 256) / 2 + 64 + grain, 255));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromRgb(random.generate() | 0xff000000));
        painter.drawEllipse(QPoint(int(random.bounded(width)), int(random.bounded(height))),
                            int(random.bounded(40, 200)), int(random.bounded(40, 200)));
    }
    return image;
}

using Clock = std::chrono::steady_clock;

void compare(benchmark::State &state, const char *format)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.") + format);
    const QString marked = dir.filePath(QStringLiteral("marked.") + format);
    const QString plain = dir.filePath(QStringLiteral("plain.") + format);
    const QString logo = dir.filePath(QStringLiteral("logo.png"));
    // A JPEG keeps its quality; for a PNG the number is a compression level, which the marking leaves at
    // Qt's default, as the plain save does.
    const int quality = QByteArray(format) == "jpg" ? 88 : -1;
    photoLike(1632, 1224).save(source, format, quality);
    QImage logoImage(160, 60, QImage::Format_ARGB32);
    logoImage.fill(qRgba(255, 255, 255, 160));
    logoImage.save(logo, "png");
    Clock::duration markTime{}, plainTime{};
    for (auto _ : state) {
        QFile::remove(marked);
        QFile::copy(source, marked);
        QFile::remove(plain);
        QFile::copy(source, plain);
        const auto start = Clock::now();
        const WatermarkResult result = MarkPictureFile({.picturePath = marked,
                                                        .logoPath = logo,
                                                        .position = 9,
                                                        .alpha = 200,
                                                        .widthFactor = 1,
                                                        .heightFactor = 1});
        const auto middle = Clock::now();
        QImage image(plain);
        image.save(plain, format, quality);
        const auto end = Clock::now();
        if (result != WatermarkResult::Done)
            state.SkipWithError("the picture was not marked");
        markTime += middle - start;
        plainTime += end - middle;
    }
    const double n = double(state.iterations());
    state.counters["mark_ms"] = std::chrono::duration<double, std::milli>(markTime).count() / n;
    state.counters["plain_ms"] = std::chrono::duration<double, std::milli>(plainTime).count() / n;
    state.counters["ratio"] = double(markTime.count()) / double(plainTime.count());
    state.counters["ratio_goal"] = 1.3;
}

void BM_WatermarkJpeg(benchmark::State &state)
{
    compare(state, "jpg");
}
BENCHMARK(BM_WatermarkJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_WatermarkPng(benchmark::State &state)
{
    compare(state, "png");
}
BENCHMARK(BM_WatermarkPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

BENCHMARK_MAIN();

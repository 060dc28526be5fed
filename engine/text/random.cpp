/*
 * Draws random numbers and strings from one shared generator, created on first use and guarded by
 * a mutex. The other draws go through randomBetween, which takes the lock.
 */
#include "engine/text/random.h"

#include <QMutex>
#include <QRandomGenerator>

#include <limits>
#include <utility>

namespace {

QMutex &generatorMutex()
{
    static QMutex mutex;
    return mutex;
}

// Callers hold generatorMutex().
QRandomGenerator64 &generator()
{
    static QRandomGenerator64 instance(QRandomGenerator::system()->generate64());
    return instance;
}

} // namespace

void seedRandomGenerator(quint64 seed)
{
    QMutexLocker locker(&generatorMutex());
    // Both halves are folded into 32 bits, so different seeds can start the same sequence:
    // 0x100000001 acts like 0.
    generator().seed(quint32(seed ^ (seed >> 32)));
}

qint64 randomBetween(qint64 low, qint64 high)
{
    if (low > high)
        std::swap(low, high);
    // Unsigned, because high - low can exceed the signed range.
    const quint64 span = quint64(high) - quint64(low);
    QMutexLocker locker(&generatorMutex());
    // For the full range span + 1 would wrap to 0, so the raw 64 bits are used.
    if (span == std::numeric_limits<quint64>::max())
        return qint64(generator().generate64());
    return qint64(quint64(low) + generator().bounded(span + 1));
}

int RandomBelow(int n)
{
    return n <= 0 ? 0 : int(randomBetween(0, n - 1));
}

QString RandomAlnum(int n)
{
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString out;
    if (n <= 0)
        return out;
    out.reserve(n);
    for (int i = 0; i < n; ++i)
        out += alphabet.at(RandomBelow(int(alphabet.size())));
    return out;
}

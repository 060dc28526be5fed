#include "engine/text/version.h"

QStringList SplitVersion(const QString &version)
{
    QStringList parts = version.split(u'.');
    while (parts.size() < 4)
        parts.append(QStringLiteral("0"));
    return parts.mid(0, 4);
}

int CompareVersion(const QString &a, const QString &b)
{
    const QStringList pa = SplitVersion(a);
    const QStringList pb = SplitVersion(b);
    for (int i = 0; i < 4; ++i) {
        bool okA = false;
        bool okB = false;
        const qlonglong na = pa.at(i).toLongLong(&okA);
        const qlonglong nb = pb.at(i).toLongLong(&okB);
        // Reached only while earlier parts are equal: "2.x" against "1.x" is already decided by 2
        // > 1.
        if (!okA || !okB) {
            const int c = a.compare(b);
            return (c > 0) - (c < 0);
        }
        if (na != nb)
            return na > nb ? 1 : -1;
    }
    return 0;
}

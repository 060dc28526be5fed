#include "engine/text/collation.h"

#include <QCollator>
#include <QLocale>

namespace {

// A collator prepares itself on first use and is not safe to share between threads before that; each
// thread keeps its own.
const QCollator &nameCollator()
{
    thread_local const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

} // namespace

int compareNames(const QString &a, const QString &b)
{
    const int byCollation = nameCollator().compare(a, b);
    return byCollation != 0 ? byCollation : a.compare(b);
}

bool nameLess(const QString &a, const QString &b)
{
    return compareNames(a, b) < 0;
}

#include "monitor/ColumnWidths.h"

#include <QStringList>
#include <cmath>

namespace hw::ColumnWidths {

QString Expression(const Shown& shown)
{
    QString e = QStringLiteral("4*, 2*, 2*");
    for (bool on : {shown.mouse, shown.keyboard, shown.other, shown.cpu})
        e += on ? QStringLiteral(", *") : QStringLiteral(", 0");
    return e;
}

QList<int> Pixels(const QString& expression, int total)
{
    struct Entry { bool relative; double value; };
    QList<Entry> entries;
    for (const QString& part : expression.split(QLatin1Char(','))) {
        const QString t = part.trimmed();
        if (t.endsWith(QLatin1Char('*'))) {
            bool ok = true;
            const QString n = t.chopped(1).trimmed();
            const double share = n.isEmpty() ? 1.0 : n.toDouble(&ok);
            entries.push_back({true, ok && share >= 0 ? share : 1.0});
        } else {
            bool ok = false;
            const int px = t.toInt(&ok);
            entries.push_back(ok && px >= 0 ? Entry{false, double(px)} : Entry{true, 1.0});
        }
    }
    double fixed = 0, shares = 0;
    for (const Entry& e : entries)
        (e.relative ? shares : fixed) += e.value;
    const double rest = std::max(0.0, total - fixed);
    QList<int> widths;
    int used = 0, firstShared = -1;
    for (const Entry& e : entries) {
        int w = e.relative ? (shares > 0 ? int(std::floor(rest * e.value / shares)) : 0) : int(e.value);
        if (e.relative && e.value > 0 && firstShared < 0)
            firstShared = int(widths.size());
        widths << w;
        used += w;
    }
    if (firstShared >= 0 && used < total)
        widths[firstShared] += total - used;
    return widths;
}

} // namespace hw::ColumnWidths

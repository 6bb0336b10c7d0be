#include "reports/AppStats.h"

#include <cmath>

namespace hw {

QString FormatSeconds(qint64 seconds)
{
    const QString digits = QStringLiteral("%1").arg(seconds < 0 ? -seconds : seconds, 10, 10, QLatin1Char('0'));
    return seconds < 0 ? QLatin1Char('-') + digits : digits;
}

QString FormatFraction(double value)
{
    QString text = QString::number(std::fabs(value), 'f', 6);
    // A value that rounds to zero shows no sign, as the pattern would.
    if (value < 0 && text != QLatin1String("0.000000"))
        text.prepend(QLatin1Char('-'));
    return text;
}

QString FormatShare(qint64 part, qint64 user)
{
    if (user <= 0)
        return QStringLiteral("0");
    return FormatFraction(double(part) / double(user));
}

QStringList AppStatsCells(const AppStats& s)
{
    return {s.Name,
            FormatSeconds(s.ActiveSeconds),
            FormatSeconds(s.ActiveUser),
            FormatShare(s.ActiveMouse, s.ActiveUser),
            FormatShare(s.ActiveKeyboard, s.ActiveUser),
            FormatShare(s.ActiveOther, s.ActiveUser),
            FormatFraction(s.ActiveCPU)};
}

} // namespace hw

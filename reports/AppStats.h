#pragma once
// One line of the application report, and the totals of the listed lines.

#include <QString>
#include <QStringList>

namespace hw {

// Sums are 64-bit: ten years of seconds fit in 32 bits, odd data need not.
struct AppStats {
    QString Name;
    qint64 ActiveSeconds = 0;
    qint64 ActiveUser = 0;
    qint64 ActiveMouse = 0;
    qint64 ActiveKeyboard = 0;
    qint64 ActiveOther = 0;
    double ActiveCPU = 0.0;
    qint32 Type = 0;
};

// Cell texts are sort keys: fixed-width numbers whose text order is numeric order.
// "-0000000000": ten digits, a minus only for negative values.
QString FormatSeconds(qint64 seconds);
// "-0.000000": six decimals, a minus only for negative values.
QString FormatFraction(double value);
// A share of user-active time; "0" when there was none.
QString FormatShare(qint64 part, qint64 user);

// The seven cell texts of a report line: name, active, user, mouse, keyboard,
// other share, processor load.
QStringList AppStatsCells(const AppStats& s);

// The list control the report fills; the window's list implements it.
class AppListView {
public:
    virtual ~AppListView() = default;
    virtual void Hide() = 0;
    virtual void DeleteAllRows() = 0;
    virtual void AddRow(const QStringList& cells) = 0;
    virtual void Show() = 0;
};

} // namespace hw

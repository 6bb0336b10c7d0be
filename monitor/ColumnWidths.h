#pragma once
// Column widths of the two application lists as one expression of relative shares,
// "4*, 2*, 2*, *, *, *, *": the name takes four parts, the two times two each and
// every shown share column one; a hidden column is "0".

#include <QList>
#include <QString>

namespace hw::ColumnWidths {

struct Shown {
    bool mouse = true;
    bool keyboard = true;
    bool other = true;
    bool cpu = true;
};

QString Expression(const Shown& shown);
// Pixel widths for a total width: "n*" and "*" share what the fixed numbers leave,
// in proportion; the rounding remainder goes to the first shared column so the
// widths add up to the total. A malformed entry counts as "*".
QList<int> Pixels(const QString& expression, int total);

} // namespace hw::ColumnWidths

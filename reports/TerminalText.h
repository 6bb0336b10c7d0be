#pragma once
// Text for a terminal: what it shows of a name, and how many columns it takes.

#include <QString>

namespace hw {

// A terminal shows what it is sent: control characters in a name (an escape
// sequence, a line break) are shown as U+FFFD instead of being obeyed.
QString TerminalPrintable(const QString& s);

// Columns a text takes on a terminal: East Asian wide letters take two, combining
// marks none, everything else one.
qsizetype TerminalWidth(const QString& s);

} // namespace hw

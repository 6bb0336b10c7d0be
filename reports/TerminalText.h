#pragma once
// Text for a terminal: how many columns it takes. What a terminal shows of a name is
// ShownAppName's rule, the same as the window's.

#include <QString>

namespace hw {

// Columns a text takes on a terminal: East Asian wide letters take two, combining
// marks none, everything else one.
qsizetype TerminalWidth(const QString& s);

} // namespace hw

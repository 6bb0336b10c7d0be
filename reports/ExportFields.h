#pragma once
// One value as exported files write it: CSV fields, JSON strings and numbers.

#include <QtGlobal>
#include <string>
#include <string_view>

namespace hw {

// A CSV field: quoted when it holds a separator, a quote or a line break, with its
// quotes doubled. A text that a spreadsheet would take for a formula (it begins
// with = + - @ or a tab) is written with a leading apostrophe, so opening an
// export never runs what an application's name says.
void AppendCsvText(std::string& out, std::string_view utf8);
// A JSON string literal with its quotes, escapes for quote, backslash and control
// characters, and every other character as it is (UTF-8).
void AppendJsonString(std::string& out, std::string_view utf8);

void AppendInt(std::string& out, qint64 v);
// The shortest text that reads back as the same double; never a locale's comma.
void AppendDouble(std::string& out, double v);

} // namespace hw

#pragma once
// The line an empty list or graph shows in place of rows: why there is nothing, so a
// first start or a filter that matches nothing is not a blank white page. The views
// draw it themselves; it is never a row of the report.

#include <QString>

namespace hw {

struct EmptyHintFor {
    QString rangeLabel;     // the range row's label, "Today", "Last Week", "Sundays"
    bool rangeIncludesToday = false;
    QString category;       // the category filter's name; empty for all applications
    QString search;         // the filter text; empty for none
};

QString EmptyHint(const EmptyHintFor& what);

} // namespace hw

#include "monitor/EmptyHint.h"

namespace hw {

namespace {

// A filter text as typed can be long; the hint quotes its start.
QString Quoted(const QString& text)
{
    constexpr int kMaxQuoted = 40;
    const QString shown = text.size() > kMaxQuoted ? text.left(kMaxQuoted - 1) + QChar(0x2026) : text;
    return QChar(0x201C) + shown + QChar(0x201D);
}

} // namespace

QString EmptyHint(const EmptyHintFor& what)
{
    const QString recorded = QStringLiteral("Nothing recorded for ") + what.rangeLabel;
    const bool byCategory = !what.category.isEmpty();
    const bool bySearch = !what.search.isEmpty();
    if (!byCategory && !bySearch) {
        // A range that takes in today can still fill; a past one stays as it is.
        return what.rangeIncludesToday ? recorded + QStringLiteral(" yet: Hourwright counts while it runs.")
                                       : recorded + QLatin1Char('.');
    }
    QString text = recorded;
    if (byCategory)
        text += QStringLiteral(" is in the category ") + what.category;
    if (byCategory && bySearch)
        text += QStringLiteral(" and");
    if (bySearch)
        text += QStringLiteral(" matches ") + Quoted(what.search);
    return text + QLatin1Char('.');
}

} // namespace hw

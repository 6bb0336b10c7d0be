#include "monitor/RangeSelector.h"

#include "monitor/Artwork.h"
#include "toolbar/XBarButton.h"

#include <QPainter>

namespace hw::RangeSelector {

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kDays[] = {"Su", "M", "Tu", "W", "Th", "F", "Sa"};

// 1 = Sunday ... 7 = Saturday, as the stored buckets count.
int DayOfWeek(const QDate& d) { return d.dayOfWeek() % 7 + 1; }

QDate WeekStart(const QDate& d) { return d.addDays(-(DayOfWeek(d) - 1)); }

} // namespace

void AddRows(XBarButton* button)
{
    static const struct { const char* label; int tag; } rows[] = {
        {"Today", 8}, {"Yesterday", 9}, {"This Week", 10}, {"Last Week", 11},
        {"This Month", 12}, {"Last Month", 13}, {"This Year", 14}, {"Last Year", 15},
        {nullptr, 0},
        {"Sundays", 1}, {"Mondays", 2}, {"Tuesdays", 3}, {"Wednesdays", 4},
        {"Thursdays", 5}, {"Fridays", 6}, {"Saturdays", 7},
        {nullptr, 0},
        {"Weekdays", 16}, {"Weekends", 17},
    };
    for (const auto& row : rows) {
        if (row.label)
            button->AddRow(QString::fromLatin1(row.label), row.tag);
        else
            button->AddSeparator();
    }
}

IconSpec IconFor(int range, const QDate& today)
{
    switch (range) {
    case 8: return {0, QString::number(today.day()), 16, 27};
    case 9: return {0, QString::number(today.addDays(-1).day()), 16, 27};
    case 10: return {32, {}, 0, 0};
    case 11: return {64, {}, 0, 0};
    case 17: return {96, {}, 0, 0};
    case 16: return {128, {}, 0, 0};
    case 12: return {0, QString::fromLatin1(kMonths[today.month() - 1]), 12, 25};
    case 13: return {0, QString::fromLatin1(kMonths[today.addMonths(-1).month() - 1]), 12, 25};
    case 14: return {0, QString::number(today.year()), 10, 24};
    case 15: return {0, QString::number(today.year() - 1), 10, 24};
    default:
        if (range >= 1 && range <= 7)
            return {160, QString::fromLatin1(kDays[range - 1]), 18, 25};
        return {0, {}, 0, 0};
    }
}

QImage DrawIcon(const QImage& strip, int range, const QDate& today)
{
    const IconSpec spec = IconFor(range, today);
    QImage picture(Artwork::kTile, Artwork::kTile, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.drawImage(QPoint(0, 0), strip, QRect(spec.cellX, 0, Artwork::kTile, Artwork::kTile));
    if (!spec.text.isEmpty()) {
        QFont font;
        font.setBold(true);
        font.setPixelSize(spec.textSize);
        // A four-digit year must stay on the page.
        QFontMetrics metrics(font);
        while (metrics.horizontalAdvance(spec.text) > 26 && font.pixelSize() > 7) {
            font.setPixelSize(font.pixelSize() - 1);
            metrics = QFontMetrics(font);
        }
        p.setFont(font);
        p.setPen(QColor(0x1f, 0x29, 0x37));
        p.setRenderHint(QPainter::TextAntialiasing);
        const int x = int((Artwork::kTile - metrics.horizontalAdvance(spec.text)) / 2.0);
        p.drawText(x, spec.baseline, spec.text);
    }
    p.end();
    Artwork::ApplyMask(picture, strip, spec.cellX);
    return picture;
}

Caption CaptionFor(int range, const QString& rowLabel, const QDate& today, const QLocale& locale)
{
    auto day = [&](const QDate& d) { return locale.toString(d, QLocale::ShortFormat); };
    auto span = [&](const QDate& a, const QDate& b) { return day(a) + QStringLiteral(" - ") + day(b); };
    const QDate week = WeekStart(today);
    const QDate month(today.year(), today.month(), 1);
    const QDate lastMonth = month.addMonths(-1);
    switch (range) {
    case 8: return {QStringLiteral("Today"), day(today)};
    case 9: return {QStringLiteral("Yesterday"), day(today.addDays(-1))};
    case 10: return {QStringLiteral("This Week"), span(week, week.addDays(6))};
    case 11: return {QStringLiteral("Last Week"), span(week.addDays(-7), week.addDays(-1))};
    case 12: return {QStringLiteral("This Month"), span(month, month.addMonths(1).addDays(-1))};
    case 13: return {QStringLiteral("Last Month"), span(lastMonth, month.addDays(-1))};
    case 14: return {QStringLiteral("This Year"), span(QDate(today.year(), 1, 1), QDate(today.year(), 12, 31))};
    case 15:
        return {QStringLiteral("Last Year"), span(QDate(today.year() - 1, 1, 1), QDate(today.year() - 1, 12, 31))};
    default: break;
    }
    const bool averaged = (range >= 1 && range <= 7) || range == 16 || range == 17;
    return {averaged ? rowLabel : QString(), QStringLiteral("Averaged results")};
}

bool IncludesToday(int range, const QDate& today)
{
    const int dow = DayOfWeek(today);
    switch (range) {
    case 8: case 10: case 12: case 14: return true;
    case 16: return dow >= 2 && dow <= 6;
    case 17: return dow == 1 || dow == 7;
    default: return range == dow;
    }
}

} // namespace hw::RangeSelector

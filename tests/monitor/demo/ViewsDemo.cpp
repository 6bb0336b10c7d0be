// Developer tool, never linked into the product: photographs the timeline page for
// four ranges and the preferences page over a generated year of activity, so the
// views can be looked at without the whole window.
//
//   hw_views_demo OUT_DIR

#include "StoreGenerator.h"
#include "monitor/CategoryIcons.h"
#include "monitor/PreferencesPage.h"
#include "monitor/TimelinePage.h"
#include "prefs/BPrefs.h"
#include "reports/HourwiseReports.h"
#include "reports/RangeCondition.h"
#include "sampling/HourwiseMgr.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: hw_views_demo OUT_DIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    QTemporaryDir dir;
    hw::SystemClock clock;
    const QDateTime now = clock.Now();

    hw::bench::GeneratorOptions o;
    o.lastDay = now.date();
    o.days = 366;
    o.appsPerSegment = 4;
    o.endSegmentOfLastDay = (now.time().hour() * 60 + now.time().minute()) / 5;
    QString error;
    if (hw::bench::GenerateStore(QDir(dir.path()).filePath(QStringLiteral("Hourwright Data")), o, &error) < 0) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    hw::HourwiseEnv env;
    env.dataFolder = dir.path();
    env.clock = &clock;
    hw::HourwiseMgr mgr(env);
    mgr.Init();
    mgr.Heartbeat->stop();
    hw::HourwiseReports reports(mgr, clock);
    hw::PrefsEnv pe;
    pe.folder = dir.path();
    hw::BPrefs prefs(pe);

    const struct {
        int range;
        const char* name;
    } ranges[] = {{hw::kToday, "today"}, {hw::kThisWeek, "this-week"}, {hw::kThisMonth, "this-month"},
                  {hw::kThisYear, "this-year"}};
    for (const auto& r : ranges) {
        reports.LoadDataTimeline(r.range, QString());
        hw::TimelinePage page(&prefs, [&](int w, int h, const hw::GraphSeriesStyle& style) {
            return hw::BuildGraph(w, h, r.range, now.date(), reports.TimelineObj, style);
        });
        auto* caption = new QLabel(QString::fromLatin1(r.name), &page);
        caption->setAlignment(Qt::AlignCenter);
        QFont big = caption->font();
        big.setPointSize(14);
        caption->setFont(big);
        page.HeaderLayout()->addWidget(caption);
        page.resize(474, 300);
        page.show();
        QApplication::processEvents();
        page.grab().save(out.filePath(QStringLiteral("timeline-%1.png").arg(QLatin1String(r.name))));
        // What one paint of the graph costs: rebuild of the shapes from memory plus drawing.
        QImage canvas(page.Graph()->size(), QImage::Format_RGB32);
        std::vector<qint64> times;
        for (int i = 0; i < 41; ++i) {
            QElapsedTimer t;
            t.start();
            page.Graph()->render(&canvas);
            times.push_back(t.nsecsElapsed());
        }
        std::sort(times.begin(), times.end());
        std::printf("%-11s graph paint median %.2f ms\n", r.name, times[times.size() / 2] / 1e6);
    }

    reports.GetAppType(QString(), true);
    if (reports.TypeList) {
        const int codes[] = {2, 1, 3, 4, 5, 7, -1, 6};
        int i = 0;
        for (const QString& name : reports.TypeList->keys())
            reports.SetAppType(name, codes[i++ % 8]);
    }
    hw::PreferencesPage prefsPage(&prefs, &reports);
    prefsPage.resize(474, 300);
    prefsPage.show();
    QApplication::processEvents();
    prefsPage.grab().save(out.filePath(QStringLiteral("categories.png")));

    QImage strip = hw::CategoryIconStrip();
    QImage icons(8 * 40, 40, QImage::Format_ARGB32);
    icons.fill(QColor(236, 236, 236));
    QPainter p(&icons);
    for (int k = 0; k < hw::CategoryIcons().size(); ++k)
        p.drawImage(QPoint(40 * k + 4, 4), hw::CategoryIcons()[k]);
    p.end();
    icons.scaled(icons.size() * 2).save(out.filePath(QStringLiteral("category-icons.png")));
    strip.save(out.filePath(QStringLiteral("icontsw.png")));
    mgr.CleanUp();
    std::printf("written to %s\n", qPrintable(out.path()));
    return 0;
}

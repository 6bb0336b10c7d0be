#include "StoreGenerator.h"

#include "platform/Sqlite.h"
#include "sampling/ActivityStore.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

namespace hw::bench {

namespace {

// Forty familiar kinds of program; each lives through a few versions over the
// years, so the names in use drift while the kind of work stays.
const char* const kBases[] = {
    "Thunderbird", "Firefox",   "Terminal",  "Kate",       "LibreOffice Writer", "LibreOffice Calc",
    "LibreOffice Impress",      "GIMP",      "Inkscape",   "Rhythmbox", "Document Viewer", "Files",
    "Text Editor", "Element",   "HexChat",   "Calendar",   "Notes",     "Chromium",  "Eclipse",   "Emacs",
    "Krita",       "Blender",   "Shotwell",  "Audacity",   "Kdenlive",  "FileZilla", "Geany",     "Evolution",
    "Zotero",      "Dia",       "Tilix",     "Lollypop",   "Liferea",   "Pidgin",    "VLC",       "Dictionary",
    "Calculator",  "System Monitor",         "Okular",     "darktable"};

struct AppLife {
    QString name;
    int firstDay;   // day index from the start of the store
    int lastDay;
    double weight;  // how much it is used while it lives
};

std::vector<AppLife> Lives(int days, QRandomGenerator& rng)
{
    std::vector<AppLife> lives;
    const int kinds = int(std::size(kBases));
    for (int k = 0; k < kinds; ++k) {
        // Core programs keep one name; the others go through versions. About 150
        // names in all for a ten-year store.
        const int versions = k < 6 ? 1 : 3 + int(rng.bounded(3));
        const double weight = 1.0 / std::pow(k + 1.0, 0.9);
        for (int v = 0; v < versions; ++v) {
            AppLife life;
            life.name = versions == 1 ? QString::fromLatin1(kBases[k])
                                      : QStringLiteral("%1 %2").arg(QLatin1String(kBases[k])).arg(v + 1);
            life.firstDay = v * days / versions;
            life.lastDay = (v + 1) * days / versions - 1;
            life.weight = weight;
            lives.push_back(life);
        }
    }
    return lives;
}

double Round6(double v) { return std::round(v * 1e6) / 1e6; }

} // namespace

qint64 GenerateStore(const QString& path, const GeneratorOptions& o, QString* error)
{
    QFile::remove(path);
    sql::Database db;
    auto fail = [&](const sql::Error& e) {
        if (error)
            *error = e.Text();
        return qint64(-1);
    };
    if (sql::Error e = db.Open(path, true))
        return fail(e);
    db.Exec(QStringLiteral("PRAGMA journal_mode = OFF"));
    db.Exec(QStringLiteral("PRAGMA synchronous = OFF"));
    for (const QString& s : {schema::CreateProcesses(), schema::CreateAppTypes(), schema::CreateLaunchStats(),
                             schema::CreateVersInfo()})
        if (sql::Error e = db.Exec(s))
            return fail(e);

    QRandomGenerator rng(o.seed);
    const std::vector<AppLife> lives = Lives(o.days, rng);
    QHash<QString, qint64> ids;
    {
        sql::Statement add = db.Prepare(QStringLiteral("INSERT INTO apptypes (app) VALUES (?)"));
        for (const AppLife& l : lives) {
            add.Reset();
            add.Bind(1, l.name);
            if (sql::Error e = add.Run())
                return fail(e);
            ids.insert(l.name, db.LastInsertRowId());
        }
    }

    sql::Statement ins = db.Prepare(QStringLiteral(
        "INSERT INTO processes ( app, app_id, stamp, seg_of_day, seg_of_week, hour_of_month,  day_of_week, "
        "day_of_year, secsActive, secsKeyb, secsMous, secsOthr, secsUser, averageCPU )   VALUES "
        "( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )"));
    qint64 rows = 0;
    const QDate first = o.lastDay.addDays(-(o.days - 1));
    db.Exec(QStringLiteral("BEGIN"));
    std::vector<const AppLife*> today;
    std::vector<double> weights;
    std::vector<std::pair<double, const AppLife*>> keyed;
    std::vector<const AppLife*> front;
    for (int day = 0; day < o.days; ++day) {
        const QDate date = first.addDays(day);
        const QString dateText = date.toString(QStringLiteral("yyyy-MM-dd "));
        const int dow = date.dayOfWeek() % 7 + 1;
        // The day's working set: a dozen of the programs alive that day.
        today.clear();
        for (const AppLife& l : lives)
            if (day >= l.firstDay && day <= l.lastDay && rng.generateDouble() < std::min(1.0, 0.35 + l.weight))
                today.push_back(&l);
        if (today.size() < size_t(o.appsPerSegment))
            continue;
        for (int seg = o.hourStart * 12; seg < (o.hourStart + o.hours) * 12; ++seg) {
            if (day == o.days - 1 && seg >= o.endSegmentOfLastDay)
                break;
            // Who is in front this segment: the most used programs most often.
            keyed.clear();
            for (const AppLife* l : today)
                keyed.emplace_back(l->weight * (0.5 + rng.generateDouble()), l);
            std::partial_sort(keyed.begin(), keyed.begin() + o.appsPerSegment, keyed.end(),
                              [](const auto& a, const auto& b) { return a.first > b.first; });
            front.assign(o.appsPerSegment, nullptr);
            for (int i = 0; i < o.appsPerSegment; ++i)
                front[i] = keyed[i].second;
            weights.assign(o.appsPerSegment, 0.0);
            double total = 0;
            for (int i = 0; i < o.appsPerSegment; ++i)
                total += weights[i] = front[i]->weight * (0.2 + rng.generateDouble());
            const bool away = rng.bounded(10) == 0; // the user left the desk for a while
            const QString stamp = dateText + QStringLiteral("%1:%2:00")
                                                 .arg(seg / 12, 2, 10, QLatin1Char('0'))
                                                 .arg(seg % 12 * 5, 2, 10, QLatin1Char('0'));
            for (int i = 0; i < o.appsPerSegment; ++i) {
                const AppLife& app = *front[i];
                const int active = std::max(1, int(std::lround(300 * weights[i] / total)) - 1);
                const int user = away ? int(rng.bounded(active / 4 + 1)) : int(active * (0.6 + 0.4 * rng.generateDouble()));
                const int mouse = int(user * (0.2 + 0.5 * rng.generateDouble()));
                const int keyb = int(user * (0.1 + 0.5 * rng.generateDouble()));
                const int other = rng.bounded(40) == 0 ? int(rng.bounded(user + 1)) : 0;
                const double cpu = Round6(std::pow(rng.generateDouble(), 3.0) * (i == 0 ? 1.6 : 0.6));
                ins.Reset();
                ins.Bind(1, app.name).Bind(2, ids.value(app.name)).Bind(3, stamp);
                ins.Bind(4, seg).Bind(5, (dow - 1) * 288 + seg).Bind(6, date.day() * 24 + seg / 12 - 24);
                ins.Bind(7, dow).Bind(8, date.dayOfYear() - 1);
                ins.Bind(9, active).Bind(10, keyb).Bind(11, mouse).Bind(12, other).Bind(13, user).Bind(14, cpu);
                if (sql::Error e = ins.Run())
                    return fail(e);
                ++rows;
            }
        }
        if (day % 60 == 59) {
            db.Exec(QStringLiteral("COMMIT"));
            db.Exec(QStringLiteral("BEGIN"));
        }
    }
    if (sql::Error e = db.Exec(QStringLiteral("COMMIT")))
        return fail(e);
    return rows;
}

} // namespace hw::bench

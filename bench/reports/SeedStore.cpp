// Makes a configuration folder for running the real program on a filled store: the
// activity store with a given number of days of heavy use ending now, and optionally
// a preference file with integer settings.
//
//   hw_seed_store CONFIG_DIR [--days N | --no-store] [--set KEY=INT ...] [--set-bool KEY=0|1 ...]
//                 [--never-record NAME ...] [--pause-minutes N]
//   hw_seed_store CONFIG_DIR --prepare-only
//
// --prepare-only gives the store already in the folder its stamp index and complete
// summary tables, as a copy that has run for a while leaves them.
//                 [--set-text KEY=TEXT ...]
//
// An existing store in the folder is left alone (the tool refuses), so it never
// replaces anyone's data.

#include "StoreGenerator.h"
#include "app/Apv.h"
#include "prefs/BPrefs.h"
#include "reports/DerivedTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "usage: hw_seed_store CONFIG_DIR [--days N | --no-store] [--set KEY=INT ...] [--set-bool KEY=0|1 ...] [--set-text KEY=TEXT ...]\n");
        return 2;
    }
    const QString folder = args.takeFirst();
    if (args.contains(QStringLiteral("--prepare-only"))) {
        const QString path = QDir(folder).filePath(QStringLiteral("Hourwright Data"));
        hw::sql::Database db;
        if (!QFileInfo::exists(path) || db.Open(path, false)) {
            std::fprintf(stderr, "no store to prepare at %s\n", qPrintable(path));
            return 1;
        }
        hw::DerivedTables tables(db, [&](const QString& s, const QVariantList& v) {
            hw::sql::Error e;
            hw::sql::Statement st = hw::SqlFragment{s, v}.Prepare(db, &e);
            return e ? e : st.Run();
        });
        if (hw::EnsureReportIndexes(db) || !tables.Prepare()) {
            std::fprintf(stderr, "cannot prepare %s\n", qPrintable(path));
            return 1;
        }
        while (tables.Step(50000)) {
        }
        std::printf("prepared %s: %s\n", qPrintable(path), tables.Ready() ? "ready" : "NOT READY");
        return tables.Ready() ? 0 : 1;
    }
    int days = 7;
    bool withStore = true;
    QList<QPair<QString, hw::Variant>> settings;
    hw::Dictionary neverRecord;
    if (args.removeAll(QStringLiteral("--no-store")) > 0)
        withStore = false;
    for (int i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--days")) {
            days = std::max(1, args[i + 1].toInt());
        } else if (args[i] == QLatin1String("--never-record")) {
            neverRecord.Insert(args[i + 1], true);
        } else if (args[i] == QLatin1String("--pause-minutes")) {
            // A pause that ends so many minutes from now; 0 lasts until resumed.
            const qint64 minutes = args[i + 1].toLongLong();
            const double until = minutes > 0 ? double(QDateTime::currentMSecsSinceEpoch() + minutes * 60000) : 0.0;
            settings.push_back({QStringLiteral("recordingPausedUntil"), hw::Variant(until)});
        } else if (args[i] == QLatin1String("--set-text")) {
            const qsizetype eq = args[i + 1].indexOf(QLatin1Char('='));
            if (eq <= 0) {
                std::fprintf(stderr, "--set-text wants KEY=TEXT, got %s\n", qPrintable(args[i + 1]));
                return 2;
            }
            settings.push_back({args[i + 1].left(eq), hw::Variant(args[i + 1].mid(eq + 1))});
        } else if (args[i] == QLatin1String("--set") || args[i] == QLatin1String("--set-bool")) {
            const QStringList kv = args[i + 1].split(QLatin1Char('='));
            bool ok = false;
            const int value = kv.size() == 2 ? kv[1].toInt(&ok) : 0;
            if (!ok) {
                std::fprintf(stderr, "--set wants KEY=INTEGER, got %s\n", qPrintable(args[i + 1]));
                return 2;
            }
            if (args[i] == QLatin1String("--set-bool"))
                settings.push_back({kv[0], hw::Variant(value != 0)});
            else
                settings.push_back({kv[0], hw::Variant(value)});
        }
    }
    QDir().mkpath(folder);
    const QString store = QDir(folder).filePath(QStringLiteral("Hourwright Data"));
    qint64 rows = 0;
    if (withStore && QFileInfo::exists(store)) {
        std::fprintf(stderr, "%s exists already; not touching it\n", qPrintable(store));
        return 1;
    }
    const QDateTime now = QDateTime::currentDateTime();
    if (withStore) {
    hw::bench::GeneratorOptions o;
    o.lastDay = now.date();
    o.days = days;
    // Rows stop at the segment that is still running; the program adds it live.
    o.endSegmentOfLastDay = (now.time().hour() * 60 + now.time().minute()) / 5;
    QString error;
    rows = hw::bench::GenerateStore(store, o, &error);
    if (rows < 0) {
        std::fprintf(stderr, "cannot write the store: %s\n", qPrintable(error));
        return 1;
    }
    QFile::setPermissions(store, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    std::printf("%lld rows over %d days in %s\n", rows, days, qPrintable(store));
    }
    if (!neverRecord.IsEmpty())
        settings.push_back({QStringLiteral("neverRecord"), hw::Variant(neverRecord)});
    if (!settings.isEmpty()) {
        hw::PrefsEnv pe;
        pe.folder = folder;
        pe.version = hw::Apv::BuildVersion();
        hw::BPrefs prefs(pe);
        for (const auto& [key, value] : settings)
            prefs.Value(key, value);
        QString saveError;
        if (!prefs.Save(&saveError)) {
            std::fprintf(stderr, "cannot write the preferences: %s\n", qPrintable(saveError));
            return 1;
        }
    }
    return 0;
}

#include "app/ControlCommands.h"

#include "app/Apv.h"
#include "app/SingleInstance.h"
#include "monitor/PrivacyControls.h"
#include "reports/ForgetRows.h"
#include "sampling/ActivityStore.h"
#include "sampling/HourwiseMgr.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>

namespace hw {

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kBadArgument = 2;
// A pause of up to a year.
constexpr int kMaxPauseMinutes = 366 * 24 * 60;

void PrintLine(FILE* to, const QString& text)
{
    const QByteArray line = text.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), to);
    std::fflush(to);
}

void PrintError(const QString& message) { PrintLine(stderr, QStringLiteral("hourwright: %1").arg(message)); }

// Names travel as Base64, so any name (a new line in it too) fits in one line.
QByteArray Encode(const QString& text) { return text.toUtf8().toBase64(); }
QString Decode(const QByteArray& text) { return QString::fromUtf8(QByteArray::fromBase64(text)); }

QString Seconds(qint64 seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString Forgotten(const ForgetResult& r)
{
    return QStringLiteral("forgot %1 rows (%2 of activity)").arg(r.rows).arg(Seconds(r.seconds));
}

struct ForgetArgs {
    QString app;
    std::optional<QDate> from, to;
};

QByteArray ForgetLine(const ForgetArgs& a)
{
    return "forget " + Encode(a.app) + ' ' + (a.from ? a.from->toString(Qt::ISODate).toLatin1() : QByteArray("-"))
        + ' ' + (a.to ? a.to->toString(Qt::ISODate).toLatin1() : QByteArray("-"));
}

std::optional<QDate> DateOf(const QByteArray& text, bool* ok)
{
    if (text == "-")
        return std::nullopt;
    const QDate d = QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
    *ok = *ok && d.isValid();
    return d;
}

// Without a running copy: the store itself, under its write lock, which a copy
// that starts meanwhile finds taken and so records nothing until it restarts.
int ForgetInStore(const QString& dataFolder, const ForgetArgs& a)
{
    const QString path = QDir(dataFolder).filePath(QLatin1String(kDataFileName));
    if (!QFileInfo::exists(path)) {
        PrintError(QStringLiteral("there is no activity store at %1").arg(path));
        return kFailed;
    }
    sql::Database db;
    if (sql::Error e = db.Open(path, false)) {
        PrintError(QStringLiteral("cannot open the activity store %1: %2").arg(path, e.message));
        return kFailed;
    }
    db.Exec(QStringLiteral("PRAGMA busy_timeout = 10000"));
    db.Exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
    StoreWriter writer(db, QDir(dataFolder).filePath(QLatin1Char('.') + WriteLockName() + QStringLiteral(".lock")));
    if (!writer.Acquire()) {
        PrintError(writer.LockBusy() ? QStringLiteral("another program holds the activity store's write lock")
                                     : QStringLiteral("cannot take the store's write lock: %1").arg(writer.LockError()));
        return kFailed;
    }
    ForgetRows rows(db, [&writer](const QString& s, const QVariantList& v) { return writer.Write(s, v); });
    if (!rows.Knows(a.app)) {
        PrintError(QStringLiteral("no application named '%1' is recorded").arg(a.app));
        return kBadArgument;
    }
    const ForgetResult r = rows.Forget(ForgetRequest::Days(a.app, a.from, a.to));
    if (r.error) {
        PrintError(QStringLiteral("nothing was forgotten: %1").arg(r.error.message));
        return kFailed;
    }
    if (!r.namesGone.isEmpty())
        rows.Scrub(r.namesGone, path);
    PrintLine(stdout, Forgotten(r));
    return kDone;
}

} // namespace

bool IsControlCommand(int argc, char** argv)
{
    if (argc < 2 || !argv[1])
        return false;
    for (const char* c : {"pause", "resume", "forget"})
        if (std::strcmp(argv[1], c) == 0)
            return true;
    return false;
}

int RunControlCommand(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(Apv::AppName());
    QCommandLineParser parser;
    const QCommandLineOption forOpt(QStringLiteral("for"), QString(), QStringLiteral("MINUTES"));
    const QCommandLineOption appOpt(QStringLiteral("app"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption fromOpt(QStringLiteral("from"), QString(), QStringLiteral("DATE"));
    const QCommandLineOption toOpt(QStringLiteral("to"), QString(), QStringLiteral("DATE"));
    parser.addOptions({forOpt, appOpt, fromOpt, toOpt});
    if (!parser.parse(QCoreApplication::arguments())) {
        PrintError(parser.errorText());
        return kBadArgument;
    }
    const QStringList positional = parser.positionalArguments();
    const QString command = positional.value(0);
    if (positional.size() != 1) {
        PrintError(QStringLiteral("unexpected argument '%1'").arg(positional.value(1)));
        return kBadArgument;
    }
    const auto notFor = [&](const QCommandLineOption& o) {
        PrintError(QStringLiteral("--%1 does not apply to %2").arg(o.names().constFirst(), command));
        return kBadArgument;
    };

    QByteArray request;
    ForgetArgs forget;
    if (command == QLatin1String("pause") || command == QLatin1String("resume")) {
        for (const auto* o : {&appOpt, &fromOpt, &toOpt})
            if (parser.isSet(*o))
                return notFor(*o);
        if (command == QLatin1String("resume")) {
            if (parser.isSet(forOpt))
                return notFor(forOpt);
            request = "resume";
        } else {
            int minutes = 0;
            if (parser.isSet(forOpt)) {
                bool ok = false;
                minutes = parser.value(forOpt).toInt(&ok);
                if (!ok || minutes < 1 || minutes > kMaxPauseMinutes) {
                    PrintError(QStringLiteral("--for wants a number of minutes from 1 to %1, not '%2'")
                                   .arg(kMaxPauseMinutes)
                                   .arg(parser.value(forOpt)));
                    return kBadArgument;
                }
            }
            request = "pause " + QByteArray::number(minutes);
        }
    } else {
        if (parser.isSet(forOpt))
            return notFor(forOpt);
        forget.app = parser.value(appOpt);
        if (forget.app.isEmpty()) {
            PrintError(QStringLiteral("forget wants the application: --app NAME"));
            return kBadArgument;
        }
        for (const auto& [opt, date] : {std::pair{&fromOpt, &forget.from}, std::pair{&toOpt, &forget.to}}) {
            if (!parser.isSet(*opt))
                continue;
            const QDate d = QDate::fromString(parser.value(*opt), Qt::ISODate);
            if (!d.isValid()) {
                PrintError(QStringLiteral("--%1 wants a date written YYYY-MM-DD, not '%2'")
                               .arg(opt->names().constFirst(), parser.value(*opt)));
                return kBadArgument;
            }
            *date = d;
        }
        if (forget.from && forget.to && *forget.from > *forget.to) {
            PrintError(QStringLiteral("--from %1 is after --to %2")
                           .arg(forget.from->toString(Qt::ISODate), forget.to->toString(Qt::ISODate)));
            return kBadArgument;
        }
        request = ForgetLine(forget);
    }

    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    SingleInstance single(dataFolder);
    QByteArray reply;
    switch (single.Ask(request, &reply)) {
    case SingleInstance::Asked::NoneRunning:
        if (command == QLatin1String("forget"))
            return ForgetInStore(dataFolder, forget);
        PrintError(QStringLiteral("Hourwright is not running, so nothing is recorded now: there is nothing to %1")
                       .arg(command));
        return kFailed;
    case SingleInstance::Asked::Unanswered:
        PrintError(single.Problem().isEmpty() ? QStringLiteral("the running Hourwright did not answer")
                                              : QStringLiteral("the running Hourwright did not answer: %1").arg(single.Problem()));
        return kFailed;
    case SingleInstance::Asked::Answered:
        break;
    }
    reply.chop(1); // the new line
    const QString text = QString::fromUtf8(reply.mid(reply.indexOf(' ') + 1));
    if (reply.startsWith("ok")) {
        PrintLine(stdout, text);
        return kDone;
    }
    PrintError(text);
    return reply.startsWith("bad") ? kBadArgument : kFailed;
}

QByteArray HandleControlRequest(PrivacyControls& privacy, const QByteArray& line)
{
    const QList<QByteArray> parts = line.split(' ');
    const QByteArray verb = parts.value(0);
    if (verb == "pause" && parts.size() == 2) {
        bool ok = false;
        const int minutes = parts[1].toInt(&ok);
        if (!ok || minutes < 0 || minutes > kMaxPauseMinutes)
            return {};
        privacy.PauseForMinutes(minutes);
        return "ok " + privacy.Manager().PauseText().toUtf8();
    }
    if (verb == "resume" && parts.size() == 1) {
        const bool was = privacy.Manager().IsPaused();
        privacy.Resume();
        return was ? QByteArray("ok Recording again") : QByteArray("ok Recording was not paused");
    }
    if (verb == "forget" && parts.size() == 4) {
        ForgetArgs a;
        a.app = Decode(parts[1]);
        bool ok = !a.app.isEmpty();
        a.from = DateOf(parts[2], &ok);
        a.to = DateOf(parts[3], &ok);
        if (!ok)
            return {};
        if (a.from && a.to && *a.from > *a.to)
            return "bad the first day is after the last";
        if (!privacy.KnowsApplication(a.app))
            return "bad " + QStringLiteral("no application named '%1' is recorded").arg(a.app).toUtf8().replace('\n', ' ');
        const ForgetResult r = privacy.Forget(ForgetRequest::Days(a.app, a.from, a.to));
        if (r.error)
            return "error nothing was forgotten: " + r.error.message.toUtf8().replace('\n', ' ');
        return "ok " + Forgotten(r).toUtf8();
    }
    return {};
}

} // namespace hw

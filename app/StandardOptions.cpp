#include "app/StandardOptions.h"

#include "app/Apv.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstring>

namespace hw {

namespace {

const char kHelp[] =
    "Usage: hourwright [--help | --version]\n"
    "       hourwright COMMAND [OPTIONS]\n"
    "\n"
    "Notes which application is in front and how you work with it, and shows reports\n"
    "of it. Without a command the monitor window opens and recording starts; a second\n"
    "launch shows the running copy's window. The window needs a display: without one\n"
    "hourwright says so and ends with status 1.\n"
    "\n"
    "Options:\n"
    "  -h, --help          show this text and exit\n"
    "  --version           print the version and exit\n"
    "The window also takes the toolkit's options (-platform, -display, -session, -style).\n"
    "\n"
    "Commands:\n"
    "The commands read the activity store and change nothing in it; they run beside\n"
    "a recording copy and without a display.\n"
    "  report    the application report of a range: one line per application,\n"
    "            longest active time first, and the totals\n"
    "            [--range NAME] [--category NAME] [--search TEXT] [--machine NAME]\n"
    "            [--format table|csv|json]   (table by default)\n"
    "  timeline  the timeline series of a range, one point per bucket\n"
    "            [--range NAME] [--search TEXT] [--machine NAME]\n"
    "            [--format csv|json]   (csv by default)\n"
    "  export    every stored row with its category, in time order\n"
    "            [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--format csv|json]   (csv by default)\n"
    "            (days from 0001-01-01 to 9999-12-31, both ends included)\n"
    "\n"
    "Privacy commands (they ask the running copy; pause and resume need one):\n"
    "  pause     stop recording [--for MINUTES]   (until resumed by default)\n"
    "  resume    record again\n"
    "  forget    delete an application's stored activity for good, all of it or\n"
    "            of some days: --app NAME [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
    "            (without a running copy, under the store's write lock)\n"
    "\n"
    "Options of every command:\n"
    "  --store FILE        read this store instead of the one in the configuration folder\n"
    "  --now DATE-TIME     compute the ranges as of this local time (YYYY-MM-DDTHH:MM:SS)\n"
    "  --wait SECONDS      how long to wait while another program is writing the store\n"
    "                      (10 by default, 0 not at all)\n"
    "  -h, --help          show this text\n"
    "\n"
    "Ranges (--range, today by default): today, yesterday, this-week, last-week,\n"
    "  this-month, last-month, this-year, last-year, sundays, mondays, tuesdays,\n"
    "  wednesdays, thursdays, fridays, saturdays, weekdays, weekends\n"
    "Categories (--category, all by default): all, general, professional, office,\n"
    "  communication, entertainment, utilities, games\n"
    "--machine (with Share with My Other Machines on): this (the default), all, or\n"
    "  a machine's name; reads the other machines' snapshots in the shared folder.\n"
    "--search keeps the applications whose names contain the text, as the window's\n"
    "  search field does (% and _ act as wildcards).\n"
    "\n"
    "Exit status: 0 done; 1 the store could not be read (missing, damaged, or kept\n"
    "busy by another program), the output could not be written, no window could\n"
    "open, or no running copy answered a privacy command; 2 a bad argument; 3 the\n"
    "range reaches back over a store of an older version whose reports the running\n"
    "copy is still preparing (the message says how far; today and the recent weeks\n"
    "answer at once).\n";

const char kUsage[] = "Usage: hourwright [--help | --version | COMMAND [OPTIONS]]; try 'hourwright --help'.\n";

// The options that the toolkit takes from the command line of any of its programs
// (the session manager restarts a program with -session). They are written with
// one dash or two; those with a value take it as the next word or after "=".
const char* const kToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb"};
const char* const kToolkitValued[] = {"platform",      "platformpluginpath", "platformtheme", "plugin",
                                      "qwindowgeometry", "qwindowicon",      "qwindowtitle",  "session",
                                      "display",        "geometry",          "style",         "stylesheet",
                                      "name",           "title",             "qmljsdebugger"};

bool Is(const char* arg, const char* name) { return std::strcmp(arg, name) == 0; }

void Refuse(const QString& problem)
{
    const QByteArray line = QStringLiteral("hourwright: %1\n").arg(problem).toLocal8Bit();
    std::fputs(line.constData(), stderr);
    std::fputs(kUsage, stderr);
}

} // namespace

const char* HelpText() { return kHelp; }
const char* UsageText() { return kUsage; }

std::optional<int> HandleStandardOptions(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (Is(a, "--help") || Is(a, "-h") || Is(a, "--help-all") || Is(a, "-help")) {
            std::fputs(kHelp, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (Is(a, "--version")) {
            std::printf("%s %s\n", qPrintable(Apv::AppName()), qPrintable(Apv::VersionString()));
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (!arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-") || arg == QLatin1String("--")) {
            Refuse(QStringLiteral("unknown command '%1'; the commands are report, timeline, export, pause, resume and forget").arg(arg));
            return 2;
        }
        const QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1).section(QLatin1Char('='), 0, 0);
        const bool inlineValue = arg.contains(QLatin1Char('='));
        bool known = false;
        for (const char* f : kToolkitFlags)
            known = known || (name == QLatin1String(f) && !inlineValue);
        if (known)
            continue;
        for (const char* v : kToolkitValued)
            known = known || name == QLatin1String(v);
        if (!known) {
            Refuse(QStringLiteral("unknown option '%1'").arg(arg));
            return 2;
        }
        if (!inlineValue && ++i >= argc) {
            Refuse(QStringLiteral("the option '%1' wants a value").arg(arg));
            return 2;
        }
    }
    return std::nullopt;
}

} // namespace hw

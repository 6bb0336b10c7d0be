#include "app/Autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSaveFile>

namespace hw {

namespace Autostart {

QString FilePath()
{
    // The session reads the autostart folder by the XDG rule itself, so the rule is
    // followed here as it stands, not through the toolkit's notion of a config folder.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!config.startsWith(QLatin1Char('/')))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/hourwright.desktop");
}

bool IsEnabled() { return QFileInfo::exists(FilePath()); }

namespace {

// One argument of an Exec line: always quoted, with the characters that are special
// inside quotes escaped; then the backslashes once more, because the whole line is
// also a string value of the key file. A "%" would be a field code: doubled.
QString ExecArgument(const QString& arg)
{
    QString quoted;
    for (const QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

} // namespace

QString EntryText(const QString& program)
{
    // A line break in the path would end the key: such a path is not written at all,
    // and the session's search path is asked for the program instead.
    const bool usable = !program.isEmpty() && !program.contains(QLatin1Char('\n')) && !program.contains(QLatin1Char('\r'));
    const QString exec = usable ? ExecArgument(program) : QStringLiteral("hourwright");
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Hourwright\n"
                          "GenericName=Activity Monitor\n"
                          "Comment=Notes which application is in front and how you work with it\n"
                          "Exec=%1\n"
                          "Icon=hourwright\n"
                          "Terminal=false\n"
                          "StartupNotify=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(exec);
}

bool SetEnabled(bool enabled, const QString& program, QString* error)
{
    const QString path = FilePath();
    if (!enabled) {
        if (!QFileInfo::exists(path) || QFile::remove(path))
            return true;
        if (error)
            *error = QStringLiteral("cannot remove %1").arg(path);
        return false;
    }
    if (!QDir().mkpath(QFileInfo(path).path())) {
        if (error)
            *error = QStringLiteral("cannot make the folder %1").arg(QFileInfo(path).path());
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(EntryText(program).toUtf8()) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace Autostart

AutostartAction::AutostartAction(QObject* parent, QString program)
    : QAction(tr("Start at Log-in"), parent), mProgram(std::move(program))
{
    setCheckable(true);
    setObjectName(QStringLiteral("FileStartAtLogin"));
    Sync();
    // triggered, not toggled: Sync's own setChecked must not write the file.
    connect(this, &QAction::triggered, this, &AutostartAction::Apply);
}

void AutostartAction::Track(QMenu* menu) { connect(menu, &QMenu::aboutToShow, this, &AutostartAction::Sync); }

void AutostartAction::Sync() { setChecked(Autostart::IsEnabled()); }

void AutostartAction::Apply(bool enabled)
{
    const QString program = mProgram.isEmpty() ? QCoreApplication::applicationFilePath() : mProgram;
    QString error;
    const bool ok = Autostart::SetEnabled(enabled, program, &error);
    Sync();
    if (!ok)
        emit Failed(error);
}

} // namespace hw

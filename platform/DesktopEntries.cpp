#include "platform/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace hw {

namespace {

QString Unescape(const QString& v)
{
    QString out;
    out.reserve(v.size());
    for (int i = 0; i < v.size(); ++i) {
        if (v[i] == QLatin1Char('\\') && i + 1 < v.size()) {
            const QChar c = v[++i];
            out += c == QLatin1Char('s')   ? QChar(QLatin1Char(' '))
                   : c == QLatin1Char('n') ? QChar(QLatin1Char('\n'))
                   : c == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
                   : c == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                                           : c;
        } else {
            out += v[i];
        }
    }
    return out;
}

bool IsSelfOrAbove(const QString& folder, const QString& here)
{
    return folder == here || folder == QLatin1String("/") || here.startsWith(folder + QLatin1Char('/'));
}

} // namespace

DesktopEntries::DesktopEntries(QStringList appDirs) : mDirs(std::move(appDirs)) {}

QStringList DesktopEntries::DefaultDirs()
{
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/share");
    QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    QStringList out{home + QStringLiteral("/applications")};
    for (const QString& d : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        out << d + QStringLiteral("/applications");
    return out;
}

void DesktopEntries::LoadIfChanged()
{
    QList<QDateTime> stamps;
    for (const QString& d : mDirs)
        stamps << QFileInfo(d).lastModified();
    if (mLoaded && stamps == mStamps)
        return;
    mLoaded = true;
    mStamps = stamps;

    // An id found in an earlier folder hides the same id further down, also when it
    // is marked Hidden (the user's way of removing a system entry).
    QHash<QString, Entry> byId;
    for (int i = mDirs.size() - 1; i >= 0; --i)
        LoadDir(mDirs[i], mDirs[i], byId);
    mEntries.clear();
    for (const Entry& e : std::as_const(byId))
        if (!e.name.isEmpty())
            mEntries << e;
    std::sort(mEntries.begin(), mEntries.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
}

void DesktopEntries::LoadDir(const QString& root, const QString& dir, QHash<QString, Entry>& byId)
{
    const QDir d(dir);
    const QString here = QFileInfo(dir).canonicalFilePath();
    for (const QFileInfo& fi : d.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (fi.isDir()) {
            // A link to this folder or one above it would be read again and again,
            // each time one level deeper, until the path can no longer be resolved.
            const QString target = fi.canonicalFilePath();
            if (!target.isEmpty() && !IsSelfOrAbove(target, here))
                LoadDir(root, fi.filePath(), byId);
            continue;
        }
        if (!fi.fileName().endsWith(QLatin1String(".desktop")))
            continue;
        QString id = QDir(root).relativeFilePath(fi.filePath());
        id.chop(int(qstrlen(".desktop")));
        id.replace(QLatin1Char('/'), QLatin1Char('-'));

        QFile f(fi.filePath());
        if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024)
            continue;
        Entry e;
        e.id = id;
        bool inMain = false;
        bool hidden = false;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                inMain = line == QLatin1String("[Desktop Entry]");
                continue;
            }
            if (!inMain || line.startsWith(QLatin1Char('#')))
                continue;
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq <= 0)
                continue;
            const QString key = line.left(eq).trimmed();
            const QString value = line.mid(eq + 1).trimmed();
            if (key == QLatin1String("Name"))
                e.name = Unescape(value);
            else if (key == QLatin1String("StartupWMClass"))
                e.wmClass = Unescape(value);
            else if (key == QLatin1String("Hidden"))
                hidden = value == QLatin1String("true");
        }
        if (hidden)
            e.name.clear();
        byId.insert(id, e);
    }
}

QString DesktopEntries::NameFor(const QString& instance, const QString& wmClass)
{
    LoadIfChanged();
    const QStringList wanted = {wmClass, instance};
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
        for (const QString& w : wanted)
            for (const Entry& e : std::as_const(mEntries))
                if (!w.isEmpty() && !e.wmClass.isEmpty() && e.wmClass.compare(w, cs) == 0)
                    return e.name;
    for (const QString& w : wanted)
        for (const Entry& e : std::as_const(mEntries))
            if (!w.isEmpty() && e.id.compare(w, Qt::CaseInsensitive) == 0)
                return e.name;
    return {};
}

} // namespace hw

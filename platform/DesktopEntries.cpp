#include "platform/DesktopEntries.h"

#include "platform/ProcessProbe.h"

#include <QDir>
#include <QDirIterator>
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

// What one load has seen of one folder tree. Links make the tree a graph (two folders
// linking to each other, twice each): a walk that followed every path would read the
// same folders again and again, doubling at every level until the system refuses to
// resolve the path, all on the heartbeat's thread. Each folder a link leads to is
// read through a link once; real folders cannot form a loop.
struct DesktopEntries::Walk {
    QSet<QString> linkedTo; // canonical paths of the folders entered through a link
    int budget = 0;         // entries still to be looked at in this load
};

DesktopEntries::DesktopEntries(QStringList appDirs, int maxEntries)
    : mDirs(std::move(appDirs)), mMaxEntries(maxEntries)
{
}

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
    Walk walk;
    walk.budget = mMaxEntries;
    for (int i = mDirs.size() - 1; i >= 0; --i) {
        // Ids are relative to their root: each root is walked on its own.
        walk.linkedTo.clear();
        LoadDir(mDirs[i], mDirs[i], byId, walk);
    }
    mEntries.clear();
    for (const Entry& e : std::as_const(byId))
        if (!e.name.isEmpty())
            mEntries << e;
    std::sort(mEntries.begin(), mEntries.end(), [](const Entry& a, const Entry& b) { return a.id < b.id; });
}

void DesktopEntries::LoadDir(const QString& root, const QString& dir, QHash<QString, Entry>& byId, Walk& walk)
{
    const QString here = QFileInfo(dir).canonicalFilePath();

    // Listed unsorted and cut at the budget, then sorted: a folder of a million files
    // costs no more than the budget allows.
    QList<QFileInfo> list;
    QDirIterator it(dir, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot);
    while (walk.budget > 0 && it.hasNext()) {
        it.next();
        list << it.fileInfo();
        --walk.budget;
    }
    std::sort(list.begin(), list.end(), [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() < b.fileName(); });

    for (const QFileInfo& fi : std::as_const(list)) {
        if (fi.isDir()) {
            if (fi.isSymLink()) {
                // A link to this folder or one above it adds nothing but longer ids
                // for the same entries (and a link to / the whole file system).
                const QString target = fi.canonicalFilePath();
                if (target.isEmpty() || IsSelfOrAbove(target, here) || walk.linkedTo.contains(target))
                    continue;
                walk.linkedTo.insert(target);
            }
            LoadDir(root, fi.filePath(), byId, walk);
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
                e.name = CapAppName(Unescape(value));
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

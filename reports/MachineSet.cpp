#include "reports/MachineSet.h"

#include "platform/BackgroundThread.h"
#include "platform/PrivateFile.h"
#include "platform/StoreSnapshot.h"
#include "reports/RangeCondition.h"
#include "reports/ReadOnlyStore.h"
#include "sampling/ActivityStore.h"
#include "sampling/DebugLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <map>
#include <sqlite3.h>
#include <sys/stat.h>

namespace hw {

const char kSnapshotSuffix[] = ".hourwright";
const char kCheckedSnapshotsFile[] = "Hourwright Snapshots Checked";

namespace {

// A snapshot is never made to wait long: the writer renames a finished file into
// place, so a busy snapshot is some other program's doing.
constexpr int kSnapshotBusyMs = 2000;

QString CleanMachineName(const QString& name)
{
    QString out;
    for (const QChar c : name)
        out += (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-'))
            ? c
            : QLatin1Char('_');
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    return out.left(64).isEmpty() ? QStringLiteral("machine") : out.left(64);
}

// The columns every report reads; a store without one of them cannot be added up.
QString MissingColumn(sql::Database& db)
{
    for (const schema::TableShape& t : schema::Tables()) {
        if (t.name != QLatin1String("processes") && t.name != QLatin1String("apptypes"))
            continue;
        QStringList have;
        sql::Statement st = db.Prepare(QStringLiteral("PRAGMA table_info(%1)").arg(t.name));
        while (st.Next())
            have << st.Text(1);
        for (const QString& c : t.columns)
            if (!have.contains(c))
                return t.name + QLatin1Char('.') + c;
    }
    return QString();
}

// The whole file read once: a snapshot damaged in transit (or by a tool that
// copied it mid-write) fails here rather than as a short report later.
QString IntegrityProblem(sql::Database& db)
{
    sql::Error error;
    sql::Statement st = db.Prepare(QStringLiteral("PRAGMA quick_check(1)"), &error);
    if (error)
        return error.message;
    if (!st.Next())
        return st.LastError() ? st.LastError().message : QStringLiteral("the check gave no answer");
    const QString answer = st.Text(0);
    return answer == QLatin1String("ok") ? QString() : answer;
}

} // namespace

SnapshotMachine::~SnapshotMachine() = default;

QString SnapshotMachine::ReadKey(int range, const QDate& today, const QString& search)
{
    return QStringLiteral("%1|%2|").arg(range).arg(today.toJulianDay()) + search;
}

void MachineSet::ForgetReads()
{
    for (const auto& m : mMachines) {
        m->lines.clear();
        m->rows.clear();
        if (m->store)
            m->store->Reports().ForgetKeptAnswers();
    }
}

// A thread that does one piece of work nobody waits for. Stopped (asked to give up
// at its next step) and joined when it goes: the last member of what it works on,
// so it goes first.
struct MachineSet::Worker {
    std::thread thread;
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};
    template <class Work>
    void Start(Work work)
    {
        thread = std::thread([this, work] {
            MakeThisThreadBackground();
            work(stop);
            done = true;
        });
    }
    ~Worker()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

// A check on its own thread and connection; the answer is read once done is set.
struct MachineSet::Check {
    std::unique_ptr<SnapshotMachine> machine;
    QString problem; // empty when the file passed
    Worker worker;
};

// Every range of a counting snapshot, read on a SnapshotMachine of its own (the
// counting one stays the reports'); its answers are handed over once done is set.
struct MachineSet::ReadAhead {
    SnapshotMachine copy;
    Worker worker;
};

namespace {
// The columns and the integrity of a file, on a connection of its own.
int StopWhenAsked(void* stop) { return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0; }

QString CheckFile(const QString& path, std::atomic<bool>* stop = nullptr)
{
    sql::Database db;
    if (sql::Error e = db.OpenReadOnly(path))
        return e.message;
    db.Exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(kSnapshotBusyMs));
    if (stop)
        sqlite3_progress_handler(db.Handle(), 1000, StopWhenAsked, stop);
    if (const QString missing = MissingColumn(db); !missing.isEmpty())
        return QStringLiteral("made by a version whose store has no %1").arg(missing);
    if (const QString problem = IntegrityProblem(db); !problem.isEmpty())
        return QStringLiteral("damaged: %1").arg(problem);
    return QString();
}
} // namespace

QString SnapshotFileName(const QString& machineName, const QString& id)
{
    return CleanMachineName(machineName) + QLatin1Char('-') + id + QLatin1String(kSnapshotSuffix);
}

QString NewMachineId()
{
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
}

bool IsMachineId(const QString& id)
{
    static const QRegularExpression re(QStringLiteral("^[0-9a-f]{8}$"));
    return re.match(id).hasMatch();
}

std::optional<SnapshotName> ParseSnapshotName(const QString& fileName)
{
    if (!fileName.endsWith(QLatin1String(kSnapshotSuffix)) || fileName.startsWith(QLatin1Char('.')))
        return std::nullopt;
    const QString stem = fileName.chopped(int(std::strlen(kSnapshotSuffix)));
    const qsizetype dash = stem.lastIndexOf(QLatin1Char('-'));
    if (dash <= 0)
        return std::nullopt;
    SnapshotName n{stem.left(dash), stem.mid(dash + 1)};
    if (!IsMachineId(n.id))
        return std::nullopt;
    return n;
}

QString SyncToolFileReason(const QString& fileName)
{
    // Syncthing writes ".syncthing.NAME.tmp" (and "~syncthing~NAME.tmp" on some
    // systems) while a file arrives, and keeps the loser of two edits at once as
    // "NAME.sync-conflict-DATE-TIME-DEVICE.EXT".
    if ((fileName.startsWith(QLatin1String(".syncthing.")) || fileName.startsWith(QLatin1String("~syncthing~")))
        && fileName.endsWith(QLatin1String(".tmp")))
        return QStringLiteral("the sync tool is still receiving it");
    if (fileName.contains(QLatin1String(".sync-conflict-")))
        return QStringLiteral("a conflict copy the sync tool kept; this machine's latest snapshot is the file without "
                              "\".sync-conflict\"");
    return QString();
}

MachineSet::MachineSet(const Clock& clock) : mClock(clock) {}

void MachineSet::SetCheckRecord(const QString& path)
{
    if (path == mRecordPath)
        return;
    mRecordPath = path;
    mPassed.reset();
    mRecordChanged = false;
}

MachineSet::Identity MachineSet::IdentityOf(const SnapshotMachine& m)
{
    return Identity{m.inode, m.size, m.modified.toMSecsSinceEpoch()};
}

void MachineSet::LoadRecord()
{
    if (!mPassed && !mRecordPath.isEmpty()) {
        mPassed.emplace();
        // One line per snapshot: inode, size, time of change in ms, file name. A line
        // that does not read so is left out, and its file is checked again.
        QFile file(mRecordPath);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                const QList<QByteArray> f = line.split('\t');
                bool ok[3] = {false, false, false};
                if (f.size() != 4)
                    continue;
                const Identity id{f[0].toULongLong(&ok[0]), f[1].toLongLong(&ok[1]), f[2].toLongLong(&ok[2])};
                const QString name = QString::fromUtf8(f[3]);
                if (ok[0] && ok[1] && ok[2] && ParseSnapshotName(name))
                    mPassed->insert(name, id);
            }
        }
    }
}

bool MachineSet::PassedBefore(const SnapshotMachine& m)
{
    LoadRecord();
    if (!mPassed)
        return false;
    const auto it = mPassed->constFind(m.fileName);
    return it != mPassed->constEnd() && *it == IdentityOf(m) && m.inode != 0;
}

void MachineSet::NotePassed(const SnapshotMachine& m, bool passed)
{
    LoadRecord();
    if (!mPassed)
        return;
    const auto it = mPassed->constFind(m.fileName);
    if (passed && (it == mPassed->constEnd() || *it != IdentityOf(m))) {
        mPassed->insert(m.fileName, IdentityOf(m));
        mRecordChanged = true;
    } else if (!passed && it != mPassed->constEnd()) {
        mPassed->remove(m.fileName);
        mRecordChanged = true;
    }
}

void MachineSet::SaveRecord()
{
    if (!mRecordChanged || !mPassed)
        return;
    mRecordChanged = false;
    QByteArray text;
    for (auto it = mPassed->cbegin(); it != mPassed->cend(); ++it)
        text += QByteArray::number(it->inode) + '\t' + QByteArray::number(it->size) + '\t'
              + QByteArray::number(it->modifiedMs) + '\t' + it.key().toUtf8() + '\n';
    QString error;
    if (!WriteFileAtomically(mRecordPath, text, &error))
        DebugMsg(QStringLiteral("The record of checked snapshots was not written: %1").arg(error));
}

MachineSet::~MachineSet()
{
    mChecks.clear();
    mReadsAhead.clear();
}

void MachineSet::SetFolder(const QString& folder, const QString& ownId, const QString& ownName)
{
    if (folder != mFolder || ownId != mOwnId) {
        mChecks.clear();
        mReadsAhead.clear();
        mMachines.clear();
        mRefused.clear();
        mSkipped.clear();
        mTypes.clear();
        mFolderError.clear();
    }
    mFolder = folder;
    mOwnId = ownId;
    mOwnName = CleanMachineName(ownName);
}

void MachineSet::Scan()
{
    mSkipped.clear();
    mFolderError.clear();
    if (!Enabled())
        return;
    const QDir dir(mFolder);
    if (!dir.exists()) {
        mFolderError = QStringLiteral("the shared folder %1 does not exist").arg(mFolder);
        mMachines.clear();
        LoadTypes();
        return;
    }
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    QStringList present;
    for (const QFileInfo& info : entries)
        present << info.fileName();
    CollectChecks(present);
    std::vector<std::unique_ptr<SnapshotMachine>> kept;
    std::vector<std::unique_ptr<SnapshotMachine>> fresh;
    for (const QFileInfo& info : entries) {
        const QString name = info.fileName();
        if (IsSnapshotTempName(name))
            continue; // a copy of ours being written: it appears under its real name when done
        if (const QString why = SyncToolFileReason(name); !why.isEmpty()) {
            if (name.contains(QLatin1String(kSnapshotSuffix)))
                mSkipped << SkippedFile{name, why};
            continue;
        }
        if (!name.endsWith(QLatin1String(kSnapshotSuffix)))
            continue; // not ours: the user keeps other files there
        const auto parsed = ParseSnapshotName(name);
        if (!parsed) {
            mSkipped << SkippedFile{name, QStringLiteral("not named <machine name>-<8-digit id>%1")
                                              .arg(QLatin1String(kSnapshotSuffix))};
            continue;
        }
        if (parsed->id == mOwnId)
            continue; // this machine: its live store is read instead
        struct stat st {};
        const quint64 inode = ::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &st) == 0 ? st.st_ino : 0;
        auto same = std::find_if(mMachines.begin(), mMachines.end(), [&](const auto& m) {
            return m && m->fileName == name && m->size == info.size() && m->modified == info.lastModified()
                && m->inode == inode;
        });
        if (same != mMachines.end()) {
            kept.push_back(std::move(*same));
            continue;
        }
        if (mBackground) {
            auto older = std::find_if(mMachines.begin(), mMachines.end(),
                                      [&](const auto& m) { return m && m->fileName == name; });
            if (older != mMachines.end())
                kept.push_back(std::move(*older));
        }
        if (std::any_of(mChecks.begin(), mChecks.end(), [&](const auto& c) {
                return c->machine->fileName == name && c->machine->size == info.size()
                    && c->machine->modified == info.lastModified() && c->machine->inode == inode;
            }))
            continue; // being checked
        if (const auto r = mRefused.constFind(name); r != mRefused.constEnd() && r->size == info.size()
            && r->modified == info.lastModified() && r->inode == inode) {
            mSkipped << SkippedFile{name, r->reason};
            continue;
        }
        auto m = std::make_unique<SnapshotMachine>();
        m->path = info.absoluteFilePath();
        m->fileName = name;
        m->key = name.chopped(int(std::strlen(kSnapshotSuffix)));
        m->host = parsed->machine;
        m->id = parsed->id;
        m->size = info.size();
        m->modified = info.lastModified();
        m->inode = inode;
        fresh.push_back(std::move(m));
    }
    mMachines = std::move(kept);
    // A machine whose new file is still being checked keeps counting with its last
    // good one, which stays open (the sync tool renamed the new one over it).
    for (auto& m : fresh) {
        if (PassedBefore(*m)) {
            // Unchanged since it passed: it counts at once.
            auto older = std::find_if(mMachines.begin(), mMachines.end(),
                                      [&](const auto& k) { return k->fileName == m->fileName; });
            if (older != mMachines.end())
                mMachines.erase(older);
            const QString passed;
            OpenSnapshot(std::move(m), &passed);
        } else if (mBackground) {
            StartCheck(std::move(m));
        } else {
            OpenSnapshot(std::move(m));
        }
    }
    std::sort(mMachines.begin(), mMachines.end(), [](const auto& a, const auto& b) { return a->key < b->key; });
    // A check that ended in this scan names its file, and so does the list of files
    // refused before: once is enough.
    QStringList named;
    QList<SkippedFile> once;
    for (const SkippedFile& f : std::as_const(mSkipped))
        if (!named.contains(f.fileName)) {
            named << f.fileName;
            once << f;
        }
    mSkipped = once;
    Label();
    LoadTypes();
    SaveRecord();
    if (mBackground) {
        CollectReadsAhead();
        StartReadsAhead();
    }
}

namespace {
// Every range the window offers, as the window first asks for it, into the machine's
// kept answers. On a store of its own, with the time fixed at the start: the thread
// shares neither a connection nor the program's clock.
void ReadEveryRange(SnapshotMachine& machine, const QDateTime& now, std::atomic<bool>& stop)
{
    const FakeClock clock(now);
    QString error;
    const auto store = ReadOnlyStore::Open(machine.path, clock, &error, kSnapshotBusyMs);
    if (!store)
        return; // the reports read it when they are asked, and say what is wrong
    store->Db().Exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
    sqlite3_progress_handler(store->Db().Handle(), 1000, StopWhenAsked, &stop);
    for (int range = kSundays; range <= kWeekends && !stop; ++range) {
        const QString key = SnapshotMachine::ReadKey(range, now.date(), QString());
        const auto lines = store->Reports().ApplicationLines(range, QString());
        if (!store->Reports().LastReadError() && !stop)
            machine.lines.insert(key, lines);
        const auto rows = store->Reports().TimelineRows(range, QString());
        if (rows && !stop)
            machine.rows.insert(key, *rows);
    }
    if (!stop)
        machine.readAhead = now.date();
}
} // namespace

void MachineSet::StartReadsAhead()
{
    const QDateTime now = mClock.Now();
    for (const auto& m : mMachines) {
        if (m->readAhead == now.date()
            || std::any_of(mReadsAhead.begin(), mReadsAhead.end(),
                           [&](const auto& r) { return r->copy.fileName == m->fileName; }))
            continue;
        auto read = std::make_unique<ReadAhead>();
        read->copy.path = m->path;
        read->copy.fileName = m->fileName;
        read->copy.inode = m->inode;
        SnapshotMachine* copy = &read->copy;
        read->worker.Start([copy, now](std::atomic<bool>& stop) { ReadEveryRange(*copy, now, stop); });
        mReadsAhead.push_back(std::move(read));
    }
}

void MachineSet::CollectReadsAhead()
{
    for (auto it = mReadsAhead.begin(); it != mReadsAhead.end();) {
        ReadAhead& r = **it;
        if (!r.worker.done) {
            ++it;
            continue;
        }
        r.worker.thread.join();
        // The same file still counting: the day before's answers make way.
        auto m = std::find_if(mMachines.begin(), mMachines.end(), [&](const auto& k) {
            return k->fileName == r.copy.fileName && k->inode == r.copy.inode;
        });
        if (m != mMachines.end() && r.copy.readAhead.isValid()) {
            (*m)->lines = std::move(r.copy.lines);
            (*m)->rows = std::move(r.copy.rows);
            (*m)->readAhead = r.copy.readAhead;
        }
        it = mReadsAhead.erase(it);
    }
}

void MachineSet::StartCheck(std::unique_ptr<SnapshotMachine> machine)
{
    ++mChecksStarted;
    auto check = std::make_unique<Check>();
    check->machine = std::move(machine);
    Check* c = check.get();
    const QString path = c->machine->path;
    c->worker.Start([c, path](std::atomic<bool>& stop) { c->problem = CheckFile(path, &stop); });
    mChecks.push_back(std::move(check));
}

void MachineSet::CollectChecks(const QStringList& present)
{
    for (auto it = mChecks.begin(); it != mChecks.end();) {
        Check& c = **it;
        if (!c.worker.done) {
            ++it;
            continue;
        }
        c.worker.thread.join();
        std::unique_ptr<SnapshotMachine> m = std::move(c.machine);
        const QString result = c.problem;
        it = mChecks.erase(it);
        struct stat st {};
        const bool unchanged = present.contains(m->fileName)
            && ::stat(QFile::encodeName(m->path).constData(), &st) == 0 && quint64(st.st_ino) == m->inode
            && qint64(st.st_size) == m->size;
        // Gone or replaced while it was checked: the next scan looks at what is there.
        if (!unchanged)
            continue;
        // Replaces the machine's older file, which counted until now.
        auto old = std::find_if(mMachines.begin(), mMachines.end(), [&](const auto& k) { return k->fileName == m->fileName; });
        if (old != mMachines.end())
            mMachines.erase(old);
        OpenSnapshot(std::move(m), &result);
    }
}

void MachineSet::OpenSnapshot(std::unique_ptr<SnapshotMachine> m, const QString* checkResult)
{
    auto refuse = [&](const QString& reason) {
        mSkipped << SkippedFile{m->fileName, reason};
        mRefused.insert(m->fileName, Refused{m->size, m->modified, m->inode, reason});
        NotePassed(*m, false);
    };
    if (checkResult && !checkResult->isEmpty())
        return refuse(*checkResult);
    QString error;
    auto store = ReadOnlyStore::Open(m->path, mClock, &error, kSnapshotBusyMs);
    if (!store)
        return refuse(error);
    if (!checkResult) {
        ++mChecksStarted;
        if (const QString problem = CheckFile(m->path); !problem.isEmpty())
            return refuse(problem);
    }
    // Grouping in memory: a temporary file per report would cost more than the query.
    store->Db().Exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
    mRefused.remove(m->fileName);
    NotePassed(*m, true);
    m->store = std::move(store);
    mMachines.push_back(std::move(m));
}

void MachineSet::Label()
{
    QMap<QString, int> count;
    count[mOwnName] += 1;
    for (const auto& m : mMachines)
        count[m->host] += 1;
    for (const auto& m : mMachines)
        m->label = count.value(m->host) > 1 ? QStringLiteral("%1 (%2)").arg(m->host, m->id) : m->host;
}

QString MachineSet::ThisLabel() const
{
    for (const auto& m : mMachines)
        if (m->host == mOwnName)
            return QStringLiteral("%1 (%2)").arg(mOwnName, mOwnId);
    return mOwnName;
}

void MachineSet::LoadTypes()
{
    QMap<QString, QMap<QString, int>> types;
    for (const auto& m : mMachines) {
        sql::Statement st = m->store->Db().Prepare(QStringLiteral("SELECT app, type FROM apptypes"));
        while (st.Next())
            types[st.Text(0)].insert(m->label, int(st.Int(1)));
    }
    if (types != mTypes) {
        mTypes = std::move(types);
        ++mTypesGeneration;
    }
}

std::optional<MachineChoice> MachineSet::Resolve(const QString& name, QString* error) const
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (name == QLatin1String("this"))
        return MachineChoice{};
    if (name == QLatin1String("all"))
        return MachineChoice{MachineChoice::All, QString()};
    if (name == ThisLabel() || name == mOwnName + QLatin1Char('-') + mOwnId)
        return MachineChoice{};
    QStringList matches;
    for (const auto& m : mMachines)
        if (m->key == name || m->label == name)
            return MachineChoice{MachineChoice::One, m->key};
    for (const auto& m : mMachines)
        if (m->host == name)
            matches << m->key;
    if (name == mOwnName)
        matches << mOwnName + QLatin1Char('-') + mOwnId + QStringLiteral(" (this machine)");
    if (matches.size() == 1)
        return MachineChoice{MachineChoice::One, matches.first()};
    if (matches.size() > 1)
        return fail(QStringLiteral("more than one machine is named '%1'; name one of %2")
                        .arg(name, matches.join(QStringLiteral(", "))));
    QStringList known{QStringLiteral("all"), QStringLiteral("this"), ThisLabel()};
    for (const auto& m : mMachines)
        known << m->label;
    return fail(QStringLiteral("no machine named '%1'; the machines are %2").arg(name, known.join(QStringLiteral(", "))));
}

std::vector<SnapshotMachine*> MachineSet::Selected() const
{
    std::vector<SnapshotMachine*> out;
    if (!Merging())
        return out;
    for (const auto& m : mMachines)
        if (m->store && (mChoice.kind == MachineChoice::All || m->key == mChoice.key))
            out.push_back(m.get());
    return out;
}

QString MachineSet::ChoiceLabel() const
{
    if (!Merging())
        return QStringLiteral("This Machine");
    if (mChoice.kind == MachineChoice::All)
        return QStringLiteral("All Machines");
    for (const auto& m : mMachines)
        if (m->key == mChoice.key)
            return m->label;
    return mChoice.key;
}

void MachineSet::Drop(SnapshotMachine* machine, const QString& reason)
{
    DebugMsg(QStringLiteral("%1: %2").arg(machine->fileName, reason));
    mSkipped << SkippedFile{machine->fileName, reason};
    mRefused.insert(machine->fileName, Refused{machine->size, machine->modified, machine->inode, reason});
    NotePassed(*machine, false);
    SaveRecord();
    auto it = std::find_if(mMachines.begin(), mMachines.end(), [&](const auto& m) { return m.get() == machine; });
    if (it != mMachines.end())
        mMachines.erase(it);
    LoadTypes();
}

std::optional<int> MachineSet::RemoteType(const QString& name) const
{
    const auto it = mTypes.constFind(name);
    if (it == mTypes.constEnd() || it->isEmpty())
        return std::nullopt;
    return it->first();
}

QMap<QString, int> MachineSet::RemoteTypesOf(const QString& name) const { return mTypes.value(name); }

void AddLines(QMap<QString, AppStats>& into, const QMap<QString, AppStats>& lines)
{
    for (const AppStats& s : lines) {
        auto it = into.find(s.Name);
        if (it == into.end()) {
            into.insert(s.Name, s);
            continue;
        }
        AppStats& e = *it;
        const qint64 before = e.ActiveSeconds;
        e.ActiveSeconds += s.ActiveSeconds;
        e.ActiveUser += s.ActiveUser;
        e.ActiveMouse += s.ActiveMouse;
        e.ActiveKeyboard += s.ActiveKeyboard;
        e.ActiveOther += s.ActiveOther;
        if (e.ActiveSeconds != 0)
            e.ActiveCPU = (e.ActiveCPU * double(before) + s.ActiveCPU * double(s.ActiveSeconds)) / double(e.ActiveSeconds);
    }
}

std::vector<TimelineRow> MergeTimelineRows(const std::vector<std::vector<TimelineRow>>& parts)
{
    std::map<int, TimelineRow> buckets;
    for (const auto& part : parts) {
        for (const TimelineRow& r : part) {
            auto [it, fresh] = buckets.try_emplace(r.bucket, r);
            if (fresh)
                continue;
            TimelineRow& b = it->second;
            const qint64 count = b.count + r.count;
            if (count > 0)
                b.cpu = (b.cpu * double(b.count) + r.cpu * double(r.count)) / double(count);
            b.count = count;
            b.active += r.active;
            b.user += r.user;
            b.mouse += r.mouse;
            b.keyboard += r.keyboard;
        }
    }
    std::vector<TimelineRow> out;
    out.reserve(buckets.size());
    for (const auto& [bucket, row] : buckets)
        out.push_back(row);
    return out;
}

} // namespace hw

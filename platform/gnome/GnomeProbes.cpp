#include "platform/gnome/GnomeProbes.h"

#include "platform/ProcFs.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QStandardPaths>

namespace hw {

namespace {

constexpr char kShellService[] = "org.gnome.Shell";
constexpr char kShellPath[] = "/org/gnome/Shell";
constexpr char kExtensionsInterface[] = "org.gnome.Shell.Extensions";
constexpr char kScreenSaverService[] = "org.gnome.ScreenSaver";
constexpr char kScreenSaverPath[] = "/org/gnome/ScreenSaver";
constexpr char kIdleService[] = "org.gnome.Mutter.IdleMonitor";
constexpr char kIdlePath[] = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";
// At start the first answers are waited for; a heartbeat's idle call must stay short.
constexpr int kStartCallMs = 3000;
constexpr int kIdleCallMs = 2000;

QString S(const char* s) { return QString::fromLatin1(s); }

// A call that never has the bus start a service: what GNOME Shell provides is asked of
// the running shell only (a headless one lacks the screen saver, and the bus would try
// to start one at every ask).
QDBusMessage Call(const QString& service, const QString& path, const QString& interface, const QString& method)
{
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setAutoStartService(false);
    return m;
}

// What the extension told, when it changes; QT_LOGGING_RULES="hourwright.gnome.debug=true"
const QLoggingCategory& Diagnostics()
{
    static const QLoggingCategory category("hourwright.gnome", QtWarningMsg);
    return category;
}

} // namespace

bool IsGnomeDesktop(const QByteArray& currentDesktop)
{
    for (const QByteArray& name : currentDesktop.split(':'))
        if (name.trimmed().compare("GNOME", Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool IsGnomeDesktop() { return IsGnomeDesktop(qgetenv("XDG_CURRENT_DESKTOP")); }

std::unique_ptr<GnomeProbes> GnomeProbes::Open(QString* why, const QString& busAddress, QString procRoot)
{
    QDBusConnection bus = busAddress.isEmpty()
                              ? QDBusConnection::sessionBus()
                              : QDBusConnection::connectToBus(busAddress, QStringLiteral("hourwright-gnome"));
    if (!bus.isConnected()) {
        if (why)
            *why = QStringLiteral("there is no session bus to ask GNOME Shell on (%1)")
                       .arg(bus.lastError().message().isEmpty() ? QStringLiteral("DBUS_SESSION_BUS_ADDRESS is not set")
                                                                : bus.lastError().message());
        return nullptr;
    }
    std::unique_ptr<GnomeProbes> probes(new GnomeProbes(bus, std::move(procRoot)));
    probes->AskAll(true);
    // The first idle time is waited for, so that the first heartbeat knows it.
    probes->AskIdle();
    probes->WaitForIdleAnswer();
    probes->IdleForMilliseconds();
    return probes;
}

GnomeProbes::GnomeProbes(QDBusConnection bus, QString procRoot) : mBus(std::move(bus)), mProcRoot(std::move(procRoot))
{
    mSinceIdle.start();
    const QString uuidDir = QStringLiteral("gnome-shell/extensions/%1/metadata.json").arg(S(gnome::kExtensionUuid));
    mState.SetInstalled(!QStandardPaths::locate(QStandardPaths::GenericDataLocation, uuidDir).isEmpty());
    // The signals first, so that no change falls between them and the first answers.
    mBus.connect(S(gnome::kFocusService), S(gnome::kFocusPath), S(gnome::kFocusInterface), QStringLiteral("FocusChanged"),
                 this, SLOT(OnFocusChanged(QString, QString, uint)));
    mBus.connect(S(kShellService), S(kShellPath), S(kExtensionsInterface), QStringLiteral("ExtensionStateChanged"), this,
                 SLOT(OnExtensionStateChanged(QString, QVariantMap)));
    mBus.connect(S(kScreenSaverService), S(kScreenSaverPath), S(kScreenSaverService), QStringLiteral("ActiveChanged"),
                 this, SLOT(OnScreenSaverActiveChanged(bool)));
    mBus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameOwnerChanged"), this,
                 SLOT(OnNameOwnerChanged(QString, QString, QString)));
    mRefresh.setInterval(kRefreshMs);
    connect(&mRefresh, &QTimer::timeout, this, &GnomeProbes::Refresh);
    mRefresh.start();
}

GnomeProbes::~GnomeProbes() = default;

void GnomeProbes::AskAll(bool wait)
{
    const QString before = mState.Problem();
    const bool couldEnable = mState.CanEnable();
    // Whether the extension's name has an owner; its NameOwnerChanged signals follow.
    QDBusMessage has = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    has << S(gnome::kFocusService);
    auto onHas = [this](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage)
            return;
        const bool present = reply.arguments().value(0).toBool();
        if (present && !mState.NamePresent()) {
            mState.NameAppeared();
            AskFocus(false);
        } else if (!present && mState.NamePresent()) {
            mState.NameVanished();
        }
    };
    if (wait) {
        onHas(mBus.call(has, QDBus::Block, kStartCallMs));
        AskLocked(true);
        if (mState.NamePresent())
            AskFocus(true);
        else
            AskExtension(true);
        Changed(before, couldEnable);
        return;
    }
    auto* w = new QDBusPendingCallWatcher(mBus.asyncCall(has), this);
    connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, onHas] {
        w->deleteLater();
        const QString b = mState.Problem();
        const bool e = mState.CanEnable();
        onHas(w->reply());
        Changed(b, e);
    });
    AskLocked(false);
    if (mState.NamePresent())
        AskFocus(false);
    else
        AskExtension(false);
}

void GnomeProbes::Refresh() { AskAll(false); }

void GnomeProbes::AskFocus(bool wait)
{
    QDBusMessage call = Call(S(gnome::kFocusService), S(gnome::kFocusPath),
                                                       S(gnome::kFocusInterface), QStringLiteral("GetFocus"));
    QDBusMessage version = Call(S(gnome::kFocusService), S(gnome::kFocusPath),
                                                          S(kPropertiesInterface), QStringLiteral("Get"));
    version << S(gnome::kFocusInterface) << QStringLiteral("Version");
    auto onFocus = [this](const QDBusMessage& reply) {
        const QList<QVariant> a = reply.arguments();
        if (reply.type() == QDBusMessage::ReplyMessage && a.size() == 3)
            mState.SetFocus(a[0].toString(), a[1].toString(), a[2].toUInt());
    };
    auto onVersion = [this](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage && mState.NamePresent())
            mState.SetVersion(qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant().toUInt());
    };
    if (wait) {
        onVersion(mBus.call(version, QDBus::Block, kStartCallMs));
        onFocus(mBus.call(call, QDBus::Block, kStartCallMs));
        return;
    }
    for (auto [message, handle] : {std::pair{version, std::function<void(const QDBusMessage&)>(onVersion)},
                                   std::pair{call, std::function<void(const QDBusMessage&)>(onFocus)}}) {
        auto* w = new QDBusPendingCallWatcher(mBus.asyncCall(message), this);
        connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, handle] {
            w->deleteLater();
            const QString b = mState.Problem();
            const bool e = mState.CanEnable();
            handle(w->reply());
            Changed(b, e);
        });
    }
}

void GnomeProbes::AskExtension(bool wait)
{
    QDBusMessage info = Call(S(kShellService), S(kShellPath), S(kExtensionsInterface),
                                                       QStringLiteral("GetExtensionInfo"));
    info << S(gnome::kExtensionUuid);
    QDBusMessage user = Call(S(kShellService), S(kShellPath), S(kPropertiesInterface),
                                                       QStringLiteral("Get"));
    user << S(kExtensionsInterface) << QStringLiteral("UserExtensionsEnabled");
    auto onInfo = [this](const QDBusMessage& reply) {
        if (mState.NamePresent())
            return; // a late answer: the extension has appeared since
        if (reply.type() == QDBusMessage::ReplyMessage)
            mState.SetExtensionInfo(qdbus_cast<QVariantMap>(reply.arguments().value(0)));
        else
            mState.SetNoShell();
    };
    auto onUser = [this](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage)
            mState.SetUserExtensionsEnabled(qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant().toBool());
    };
    if (wait) {
        onUser(mBus.call(user, QDBus::Block, kStartCallMs));
        onInfo(mBus.call(info, QDBus::Block, kStartCallMs));
        return;
    }
    for (auto [message, handle] : {std::pair{user, std::function<void(const QDBusMessage&)>(onUser)},
                                   std::pair{info, std::function<void(const QDBusMessage&)>(onInfo)}}) {
        auto* w = new QDBusPendingCallWatcher(mBus.asyncCall(message), this);
        connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, handle] {
            w->deleteLater();
            const QString b = mState.Problem();
            const bool e = mState.CanEnable();
            handle(w->reply());
            Changed(b, e);
        });
    }
}

void GnomeProbes::AskLocked(bool wait)
{
    QDBusMessage active = Call(S(kScreenSaverService), S(kScreenSaverPath),
                                                         S(kScreenSaverService), QStringLiteral("GetActive"));
    // No screen saver on the bus: nothing is locked by it.
    auto onActive = [this](const QDBusMessage& reply) {
        mState.SetLocked(reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool());
    };
    if (wait) {
        onActive(mBus.call(active, QDBus::Block, kStartCallMs));
        return;
    }
    auto* w = new QDBusPendingCallWatcher(mBus.asyncCall(active), this);
    connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, onActive] {
        w->deleteLater();
        const QString b = mState.Problem();
        const bool e = mState.CanEnable();
        onActive(w->reply());
        Changed(b, e);
    });
}

void GnomeProbes::Changed(const QString& problemBefore, bool canEnableBefore)
{
    const QString now = mState.Problem();
    if (now != problemBefore || mState.CanEnable() != canEnableBefore) {
        qCDebug(Diagnostics).noquote() << (now.isEmpty() ? QStringLiteral("the extension answers") : now);
        emit StateChanged();
    }
}

void GnomeProbes::OnFocusChanged(const QString& appId, const QString& wmClass, uint pid)
{
    const QString b = mState.Problem();
    const bool e = mState.CanEnable();
    if (!mState.NamePresent()) {
        // A signal before the owner change was seen: the name has an owner.
        mState.NameAppeared();
        AskFocus(false);
    }
    mState.SetFocus(appId, wmClass, pid);
    Changed(b, e);
}

void GnomeProbes::OnExtensionStateChanged(const QString& uuid, const QVariantMap& info)
{
    if (uuid != S(gnome::kExtensionUuid) || mState.NamePresent())
        return;
    const QString b = mState.Problem();
    const bool e = mState.CanEnable();
    mState.SetExtensionInfo(info);
    Changed(b, e);
}

void GnomeProbes::OnScreenSaverActiveChanged(bool active)
{
    const QString b = mState.Problem();
    const bool e = mState.CanEnable();
    mState.SetLocked(active);
    Changed(b, e);
}

void GnomeProbes::OnNameOwnerChanged(const QString& name, const QString&, const QString& newOwner)
{
    const QString b = mState.Problem();
    const bool e = mState.CanEnable();
    if (name == S(gnome::kFocusService)) {
        if (!newOwner.isEmpty()) {
            mState.NameAppeared();
            AskFocus(false);
        } else {
            mState.NameVanished();
            // Disabled, broken, locked, or the shell gone: the shell says which.
            AskExtension(false);
            AskLocked(false);
        }
    } else if (name == S(kShellService) && newOwner.isEmpty() && !mState.NamePresent()) {
        mState.SetNoShell();
    }
    Changed(b, e);
}

void GnomeProbes::EnableExtension()
{
    if (!mState.CanEnable())
        return;
    // GNOME switches every user extension off after a shell crash at start: then
    // enabling ours alone would change nothing.
    if (!mState.UserExtensionsEnabled()) {
        QDBusMessage set = Call(S(kShellService), S(kShellPath), S(kPropertiesInterface),
                                                          QStringLiteral("Set"));
        set << S(kExtensionsInterface) << QStringLiteral("UserExtensionsEnabled")
            << QVariant::fromValue(QDBusVariant(true));
        mBus.asyncCall(set);
    }
    QDBusMessage enable = Call(S(kShellService), S(kShellPath), S(kExtensionsInterface),
                                                         QStringLiteral("EnableExtension"));
    enable << S(gnome::kExtensionUuid);
    auto* w = new QDBusPendingCallWatcher(mBus.asyncCall(enable), this);
    connect(w, &QDBusPendingCallWatcher::finished, this, [this, w] {
        w->deleteLater();
        Refresh();
    });
}

quint64 GnomeProbes::IdOf(const GnomeState::Focus& focus)
{
    const ProcStat st = focus.pid ? ReadProcStat(mProcRoot, focus.pid) : ProcStat();
    if (focus.pid && st.ok) // the start time tells a reused PID from its earlier owner
        return (quint64(focus.pid) << 32) | quint32(st.startTicks);
    // No process known: one stand-in per name for the whole run, with no PID in its
    // high word.
    const QString key = focus.appId.isEmpty() ? QLatin1Char('/') + focus.wmClass : focus.appId;
    auto it = mStandIns.constFind(key);
    if (it != mStandIns.constEnd())
        return *it;
    if (mStandIns.size() >= 4096) // names of a hostile or broken client, not of applications
        mStandIns.clear();
    const quint32 id = quint32(mStandIns.size() + 1);
    mStandIns.insert(key, id);
    return id;
}

quint64 GnomeProbes::FrontProcess()
{
    const std::optional<GnomeState::Focus> front = mState.Front();
    if (!front || (front->appId.isEmpty() && front->wmClass.isEmpty() && !front->pid)) {
        mLastFocus.reset();
        return 0;
    }
    if (mLastFocus && *mLastFocus == *front && mLastId)
        return mLastId;
    const quint64 id = IdOf(*front);
    qCDebug(Diagnostics) << "focus" << front->appId << front->wmClass << "pid" << front->pid;
    mLastFocus = front;
    mLastId = id;
    if (mFocusOf.size() > 1024)
        mFocusOf.clear(); // names are asked right after an id first appears
    mFocusOf.insert(id, *front);
    return id;
}

QString GnomeProbes::ProcessName(quint64 psn)
{
    const GnomeState::Focus f = mFocusOf.value(psn);
    // The desktop entry's name as on the other desktops; the window class where the
    // shell matched the window to no entry.
    for (const QString& key : {CapAppName(f.appId), CapAppName(f.wmClass)}) {
        if (key.trimmed().isEmpty())
            continue;
        const QString name = mEntries.NameFor(key, key);
        return CapAppName(name.trimmed().isEmpty() ? key : name);
    }
    const QString comm = ProcessPID(psn) ? ReadProcStat(mProcRoot, ProcessPID(psn)).comm : QString();
    return comm.trimmed().isEmpty() ? NothingInFrontName() : CapAppName(comm);
}

quint32 GnomeProbes::ProcessPID(quint64 psn) { return quint32(psn >> 32); }

qint64 GnomeProbes::IdleForMilliseconds()
{
    // The answer to the previous heartbeat's ask, and the next ask sent without
    // waiting: a heartbeat never blocks on a busy shell. The idle time is the answer
    // plus the time since that ask went out, so input is seen at most one heartbeat late.
    if (mIdleCall && mIdleCall->isFinished()) {
        const QDBusMessage reply = mIdleCall->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            mLastIdleMs = qint64(reply.arguments().constFirst().toULongLong());
            mSinceIdle = mIdleAskedAt;
        }
        mIdleCall.reset();
    }
    if (!mIdleCall)
        AskIdle();
    return mLastIdleMs + mSinceIdle.elapsed();
}

void GnomeProbes::AskIdle()
{
    mIdleAskedAt.start();
    mIdleCall = std::make_unique<QDBusPendingCall>(
        mBus.asyncCall(Call(S(kIdleService), S(kIdlePath), S(kIdleService), QStringLiteral("GetIdletime")), kIdleCallMs));
}

void GnomeProbes::WaitForIdleAnswer()
{
    if (mIdleCall)
        mIdleCall->waitForFinished();
}

void GnomeProbes::BareRoundTrip()
{
    QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    mBus.call(ping, QDBus::Block, kIdleCallMs);
}

} // namespace hw

#include "platform/x11/X11Probes.h"
#include "platform/Hot.h"

#include "platform/ProcFs.h"
#include "platform/x11/X11ProbesImpl.h"

#include <QLoggingCategory>
#include <QSysInfo>

#include <xcb/res.h>
#include <xcb/screensaver.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace hw {

using x11::Atom;
using x11::Reply;

namespace {

// The first 32-bit item of a property, or nothing when the window has no such
// property (or no longer exists).
std::optional<quint32> Card32(const Reply<xcb_get_property_reply_t>& r)
{
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
        return std::nullopt;
    quint32 v = 0;
    std::memcpy(&v, xcb_get_property_value(r.get()), 4);
    return v;
}

// The diagnostic sink: the category the rest of the program writes to, switched on
// by QT_LOGGING_RULES="hourwright.debug=true".
const QLoggingCategory& Diagnostics()
{
    static const QLoggingCategory category("hourwright", QtWarningMsg);
    return category;
}

// A property's bytes, less a last character that the length limit cut in two.
QByteArray WholeUtf8(const char* data, int length, bool cut)
{
    QByteArray raw(data, length);
    if (!cut)
        return raw;
    // Step back over continuation bytes to the lead byte of the last sequence; drop
    // that sequence when it is shorter than its lead byte announces.
    int lead = raw.size() - 1;
    while (lead >= 0 && (quint8(raw[lead]) & 0xC0) == 0x80 && raw.size() - lead < 4)
        --lead;
    if (lead < 0)
        return raw;
    const quint8 b = quint8(raw[lead]);
    const int need = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (raw.size() - lead < need)
        raw.truncate(lead);
    return raw;
}

} // namespace

std::unique_ptr<X11Probes> X11Probes::Open(const QByteArray& display, QString* why, QString procRoot, Mode mode)
{
    auto impl = std::make_unique<Impl>();
    int screenNumber = 0;
    impl->c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    if (xcb_connection_has_error(impl->c)) {
        if (why) {
            const QByteArray name = display.isEmpty() ? qgetenv("DISPLAY") : display;
            *why = name.isEmpty() ? QStringLiteral("no X11 display is set (DISPLAY is empty)")
                                  : QStringLiteral("the X11 display \"%1\" cannot be opened").arg(QString::fromLocal8Bit(name));
        }
        return nullptr;
    }
    xcb_connection_t* c = impl->c;
    const xcb_setup_t* setup = xcb_get_setup(c);
    impl->resourceMask = setup->resource_id_mask;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    impl->root = it.rem ? it.data->root : xcb_window_t(XCB_WINDOW_NONE);

    impl->netActive = Atom(c, "_NET_ACTIVE_WINDOW", false);
    impl->netCheck = Atom(c, "_NET_SUPPORTING_WM_CHECK", false);
    impl->netWmPid = Atom(c, "_NET_WM_PID", false);
    impl->hostName = QSysInfo::machineHostName().toLocal8Bit();
    impl->clock.start();

    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_screensaver_id);
    impl->hasSaver = ext && ext->present;
    ext = xcb_get_extension_data(c, &xcb_res_id);
    if (ext && ext->present) {
        // Client ids (and with them the PID of a local client) came with version 1.2.
        Reply<xcb_res_query_version_reply_t> v(xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr));
        impl->hasRes = v && (v->server_major > 1 || (v->server_major == 1 && v->server_minor >= 2));
    }
    ext = xcb_get_extension_data(c, &xcb_input_id);
    if (ext && ext->present) {
        Reply<xcb_input_xi_query_version_reply_t> v(
            xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
        impl->hasXi = v && v->major_version >= 2;
        impl->xiOpcode = ext->major_opcode;
        // Listening needs the raw events also while another client holds a grab (a
        // menu open, a drag), which came with XInput 2.1.
        const bool asked = mode == Mode::Listen
                           || (mode == Mode::Auto && qgetenv("HOURWRIGHT_X11_PROBES").trimmed().toLower() != "poll");
        impl->listen = asked && impl->hasXi && (v->major_version > 2 || v->minor_version >= 1);
    }
    if (!impl->hasSaver)
        qCDebug(Diagnostics).noquote()
            << "The X server has no MIT-SCREEN-SAVER extension: the idle time is measured from the "
               "pointer, buttons, keys and pen seen by Hourwright itself.";

    std::unique_ptr<X11Probes> probes(new X11Probes(std::move(impl)));
    probes->mProcRoot = std::move(procRoot);
    if (probes->d->hasXi) {
        // Tablets come and go: hear about it instead of listing devices every second.
        // And hear that keys were pressed and the pointer worked between two looks:
        // raw events on the root window, which take nothing from anyone (no grab)
        // and say only which device did what.
        // Listening also needs the releases: which keys are held, whether a button is.
        probes->ListPens();
        probes->SelectRawEvents();
    }
    if (probes->d->listen)
        probes->SeedListening();
    xcb_flush(c);
    return probes;
}

X11Probes::X11Probes(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
X11Probes::~X11Probes() = default;

HW_HOT void X11Probes::ReadEvents(bool queuedOnly)
{
    bool devicesChanged = false;
    while (xcb_generic_event_t* ev = queuedOnly ? xcb_poll_for_queued_event(d->c) : xcb_poll_for_event(d->c)) {
        const quint8 type = ev->response_type & 0x7f;
        if (type == XCB_DESTROY_NOTIFY) {
            const xcb_window_t gone = reinterpret_cast<const xcb_destroy_notify_event_t*>(ev)->window;
            mOwners.remove(gone);
            if (gone == mLiveCheck || gone == mFront)
                mFrontStale = true;
            if (gone == mLiveCheck)
                mLiveCheck = 0;
            if (gone == mLastWindow)
                mLastId = 0;
            if (gone == mClassWindow)
                mClassValid = false;
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(ev);
            if (p->window == d->root && (p->atom == d->netActive || p->atom == d->netCheck))
                mFrontStale = true;
            else if (p->window == mClassWindow && p->atom == XCB_ATOM_WM_CLASS)
                mClassValid = false;
            else if (p->window == mTimeWindow)
                LocalTimeOf(p->time); // a time stamp of our own, to set the server's clock against ours
        } else if (type == XCB_GE_GENERIC && reinterpret_cast<const xcb_ge_generic_event_t*>(ev)->extension == d->xiOpcode) {
            const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(ev);
            // The three raw events share one layout; the key's code is never looked at.
            const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(ev);
            switch (ge->event_type) {
            case XCB_INPUT_HIERARCHY:
                devicesChanged = true;
                break;
            case XCB_INPUT_RAW_KEY_PRESS:
                ++mRawEvents;
                mKeyPressed = true;
                if (raw->detail < mHeld.size())
                    mHeld.set(raw->detail);
                NoteInput(raw->time);
                break;
            case XCB_INPUT_RAW_KEY_RELEASE:
                ++mRawEvents;
                if (raw->detail < mHeld.size())
                    mHeld.reset(raw->detail);
                NoteInput(raw->time);
                break;
            case XCB_INPUT_RAW_BUTTON_PRESS:
            case XCB_INPUT_RAW_MOTION:
            case XCB_INPUT_RAW_BUTTON_RELEASE:
                ++mRawEvents;
                // A pen is other input, not the mouse; it still ends the idle time.
                if (mPens.contains(raw->sourceid)) {
                    mPenStale = true;
                } else {
                    if (ge->event_type != XCB_INPUT_RAW_BUTTON_RELEASE)
                        mPointerWorked = true;
                    mPointerStale = true;
                }
                NoteInput(raw->time);
                break;
            default:
                break;
            }
        }
        std::free(ev); // also the errors of watching a window that was already gone
    }
    if (devicesChanged) {
        ListPens();
        SelectRawEvents();
        // A keyboard unplugged with a key down sends no release.
        mHeldStale = mPointerStale = mPenStale = true;
    }
}

void X11Probes::SelectRawEvents()
{
    quint32 raw = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS
                  | XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    if (d->listen)
        raw |= XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
    // Selected for every device, each raw event comes twice: from the device and from
    // the master it feeds (its sourceid still names the device, a pen among them).
    // The masters carry everything once; a device that feeds none (a floating pen) is
    // selected by itself. The device list's changes are heard from every device.
    struct Entry {
        xcb_input_event_mask_t head;
        quint32 mask;
    };
    static_assert(sizeof(Entry) == 8, "the masks follow each other on the wire");
    std::vector<Entry> masks{{{XCB_INPUT_DEVICE_ALL, 1}, XCB_INPUT_XI_EVENT_MASK_HIERARCHY},
                             {{XCB_INPUT_DEVICE_ALL_MASTER, 1}, raw}};
    for (quint16 id : std::as_const(mFloatingPens))
        masks.push_back({{id, 1}, raw});
    xcb_input_xi_select_events(d->c, d->root, quint16(masks.size()), &masks.front().head);
}

void X11Probes::Watch(quint32 window)
{
    // While listening the window in front is also heard changing its class.
    const quint32 mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY
                         | (d->listen && window == mClassWindow ? XCB_EVENT_MASK_PROPERTY_CHANGE : 0);
    xcb_change_window_attributes(d->c, window, XCB_CW_EVENT_MASK, &mask);
}

unsigned int X11Probes::AskClass(quint32 window)
{
    // Enough for instance and class of kMaxAppNameLength characters each, in the
    // longest UTF-8 sequences; a longer class is cut between characters.
    constexpr quint32 kLongs = (2 * 4 * kMaxAppNameLength + 2 + 3) / 4;
    return xcb_get_property(d->c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, kLongs).sequence;
}

void X11Probes::TakeClass(quint32 window, unsigned int sequence)
{
    Reply<xcb_get_property_reply_t> r = d->Await<xcb_get_property_reply_t>(sequence);
    mClassWindow = window;
    mClassValid = true;
    mClassRaw.clear();
    mClassCut = false;
    if (r && r->format == 8) {
        mClassRaw = QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())),
                               xcb_get_property_value_length(r.get()));
        mClassCut = r->bytes_after > 0;
    }
}

QString X11Probes::NameFromClass(const QByteArray& raw, bool cut)
{
    const QList<QByteArray> parts = WholeUtf8(raw.constData(), int(raw.size()), cut).split('\0');
    const QString instance = CapAppName(QString::fromLocal8Bit(parts.value(0)));
    const QString wmClass = CapAppName(QString::fromLocal8Bit(parts.value(1)));
    const QString name = mEntries.NameFor(instance, wmClass);
    if (!name.trimmed().isEmpty())
        return CapAppName(name);
    return wmClass.trimmed().isEmpty() ? QString() : wmClass;
}

quint32 X11Probes::RememberOwner(quint32 window, quint32 pid)
{
    // Only a real answer: a window that was already gone when asked would never send
    // its destruction notice, and its id could come back for another client.
    if (pid) {
        if (mOwners.size() > 1024)
            mOwners.clear();
        mOwners.insert(window, pid);
    }
    return pid;
}

struct X11Probes::OwnerCookies {
    std::optional<xcb_res_query_client_ids_cookie_t> res;
    xcb_get_property_cookie_t wmPid{};
    xcb_get_property_cookie_t machine{};
};

X11Probes::OwnerCookies X11Probes::AskOwner(quint32 window)
{
    OwnerCookies k;
    // The server knows the PID of each local client; _NET_WM_PID is only what the
    // client says about itself, used when the server cannot tell. Both go out at
    // once: a second round trip would cost more than the two small requests.
    if (d->hasRes) {
        const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        k.res = xcb_res_query_client_ids(d->c, 1, &spec);
    }
    k.wmPid = xcb_get_property(d->c, 0, window, d->netWmPid, XCB_ATOM_CARDINAL, 0, 1);
    k.machine = xcb_get_property(d->c, 0, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_GET_PROPERTY_TYPE_ANY, 0, 64);
    return k;
}

quint32 X11Probes::OwnerPid(const OwnerCookies& k, quint32 window)
{
    quint32 pid = 0;
    if (k.res) {
        Reply<xcb_res_query_client_ids_reply_t> r = d->Await<xcb_res_query_client_ids_reply_t>(k.res->sequence);
        if (r)
            for (auto id = xcb_res_query_client_ids_ids_iterator(r.get()); id.rem; xcb_res_client_id_value_next(&id))
                if ((id.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && id.data->length >= 4)
                    pid = *xcb_res_client_id_value_value(id.data);
    }
    const std::optional<quint32> claimed = Card32(d->Await<xcb_get_property_reply_t>(k.wmPid.sequence));
    Reply<xcb_get_property_reply_t> m = d->Await<xcb_get_property_reply_t>(k.machine.sequence);
    if (pid)
        return pid;
    // A number the window states about itself names a process here only when the
    // window says it runs here: the PID of a remote client (an ssh -X window) is
    // that of whatever local process happens to have the same number.
    const QByteArray machine = m && m->format == 8 ? QByteArray(static_cast<const char*>(xcb_get_property_value(m.get())),
                                                               xcb_get_property_value_length(m.get()))
                                                   : QByteArray();
    const bool local = !machine.isEmpty()
                       && (machine.compare(d->hostName, Qt::CaseInsensitive) == 0
                           || machine.compare("localhost", Qt::CaseInsensitive) == 0);
    return local ? claimed.value_or(0) : 0;
}

HW_HOT quint32 X11Probes::FrontWindowWithInput()
{
    mIdle.reset();
    mKeys.reset();
    mPointer.reset();
    mPen.reset();
    if (d->Broken())
        return 0;
    xcb_connection_t* c = d->c;
    if (d->listen) {
        // The first ask of a heartbeat: what has arrived since the last.
        mLastSocketRead = d->clock.elapsed();
        ReadEvents(false);
        if (!mFrontStale) {
            // Nothing said the front window changed: the last answer holds.
            mPendingPid = mFrontPid;
            return mFront;
        }
        // Cleared before asking: a change after the answers below is heard again.
        mFrontStale = false;
    } else {
        ReadEvents(false);
        mClassValid = false; // a class asked at an earlier heartbeat may be out of date
        mFrontStale = true;
    }

    // First round: everything that needs no earlier answer.
    const auto checkC = xcb_get_property(c, 0, d->root, d->netCheck, XCB_ATOM_WINDOW, 0, 1);
    const auto activeC = xcb_get_property(c, 0, d->root, d->netActive, XCB_ATOM_WINDOW, 0, 1);
    // The focus matters only without a live window manager; ask for it up front only
    // when the last heartbeat found none.
    std::optional<xcb_get_input_focus_cookie_t> focusC;
    if (!mWmWasAlive)
        focusC = xcb_get_input_focus(c);
    std::optional<InputCookies> inputC;
    if (!d->listen)
        inputC = SendInput();
    const std::optional<quint32> wmCheck = Card32(d->Await<xcb_get_property_reply_t>(checkC.sequence));
    const std::optional<quint32> active = Card32(d->Await<xcb_get_property_reply_t>(activeC.sequence));
    Reply<xcb_get_input_focus_reply_t> focus;
    if (focusC)
        focus = d->Await<xcb_get_input_focus_reply_t>(focusC->sequence);
    if (inputC)
        CollectInput(*inputC);
    // A window destroyed before these replies were sent has its notice queued already.
    ReadEvents(true);

    // Second round, only for what is not known yet: is the window manager that set
    // _NET_ACTIVE_WINDOW alive (its check window points to itself), whose is the
    // window it names, and what is its class (asked now, as the name of an
    // application new in front is wanted right after)? Both windows are watched from
    // then on, so that their destruction (a window manager that exited, a window id
    // given to another client later) is heard of without asking again every second.
    const quint32 check = wmCheck.value_or(0);
    const quint32 candidate = active.value_or(0);
    bool wmAlive = check && check == mLiveCheck;
    std::optional<xcb_get_property_cookie_t> check2C;
    if (check && !wmAlive) {
        Watch(check);
        check2C = xcb_get_property(c, 0, check, d->netCheck, XCB_ATOM_WINDOW, 0, 1);
    }
    std::optional<OwnerCookies> ownerC;
    std::optional<unsigned int> classC;
    // While polling, asked when another window is in front; while listening, also
    // when the front window's class changed.
    if (candidate && (candidate != mClassWindow || (d->listen && !mClassValid))) {
        const quint32 before = mClassWindow;
        mClassWindow = candidate;
        mClassValid = false;
        if (d->listen && before && before != candidate && mOwners.contains(before))
            Watch(before); // no longer in front: its property changes are no news
        if (d->listen || !mOwners.contains(candidate))
            Watch(candidate);
        classC = AskClass(candidate);
    }
    if (candidate && !mOwners.contains(candidate)) {
        if (!classC)
            Watch(candidate);
        ownerC = AskOwner(candidate);
    }
    if (check2C) {
        wmAlive = Card32(d->Await<xcb_get_property_reply_t>(check2C->sequence)) == check;
        mLiveCheck = wmAlive ? check : 0;
    }
    quint32 pid = mOwners.value(candidate);
    if (ownerC)
        pid = RememberOwner(candidate, OwnerPid(*ownerC, candidate));
    if (classC)
        TakeClass(candidate, *classC);

    mWmWasAlive = wmAlive && active;
    if (mWmWasAlive) {
        mPendingPid = pid;
        mFront = *active;
        mFrontPid = pid;
        return *active;
    }

    // No live window manager names the active window: take the keyboard focus and walk
    // up to its top-level window. None and PointerRoot mean nothing is in front. No
    // event tells of a new focus here: asked again at the next heartbeat.
    mFrontStale = true;
    mPendingPid.reset();
    if (!focus)
        focus = d->Await<xcb_get_input_focus_reply_t>(xcb_get_input_focus(c).sequence);
    if (!focus || focus->focus == XCB_WINDOW_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return 0;
    xcb_window_t w = focus->focus;
    for (int depth = 0; depth < 64 && w != d->root; ++depth) {
        Reply<xcb_query_tree_reply_t> t = d->Await<xcb_query_tree_reply_t>(xcb_query_tree(c, w).sequence);
        if (!t)
            return 0;
        if (t->parent == d->root || t->parent == XCB_WINDOW_NONE)
            return w;
        w = t->parent;
    }
    return 0;
}

HW_HOT quint64 X11Probes::IdOfWindow(quint32 window)
{
    if (!window)
        return 0;
    quint32 pid = 0;
    if (mPendingPid) {
        pid = *mPendingPid;
    } else if (mOwners.contains(window)) {
        pid = mOwners.value(window);
    } else if (!d->Broken()) {
        Watch(window);
        pid = RememberOwner(window, OwnerPid(AskOwner(window), window));
    }
    mPendingPid.reset();

    if (window == mLastWindow && pid == mLastPid && mLastId)
        return mLastId;
    quint64 id = 0;
    const ProcStat st = ReadProcStat(mProcRoot, pid);
    if (pid && st.ok) {
        // The start time tells a reused PID from the process that had it before.
        id = (quint64(pid) << 32) | quint32(st.startTicks);
    } else {
        // No process to be found (a remote client, one that just ended): every window
        // of the same X client shares one stand-in, with no PID in its high word.
        const quint32 base = window & ~d->resourceMask;
        id = base ? base : window;
    }
    mLastWindow = window;
    mLastPid = pid;
    mLastId = id;
    return id;
}

HW_HOT quint64 X11Probes::FrontProcess()
{
    const quint32 window = FrontWindowWithInput();
    const quint64 id = IdOfWindow(window);
    // Only a change is written: the same front window second after second would
    // otherwise run the table's insert code each time.
    if (id && (id != mRecordedId || window != mRecordedWindow)) {
        if (mWindowOf.size() > 1024)
            mWindowOf.clear(); // names are asked right after an id first appears
        mWindowOf.insert(id, window);
        mRecordedId = id;
        mRecordedWindow = window;
    }
    return id;
}

QString X11Probes::ProcessName(quint64 psn)
{
    const quint32 window = mWindowOf.value(psn);
    if (window && !d->Broken()) {
        if (!(mClassValid && window == mClassWindow)) {
            // Kept only for the front window while listening: it alone is heard
            // changing its class.
            const quint32 keep = mClassWindow;
            TakeClass(window, AskClass(window));
            if (!d->listen || window != keep) {
                mClassValid = false;
                if (d->listen)
                    mClassWindow = keep; // still the one whose changes are heard
            }
        }
        const QString name = NameFromClass(mClassRaw, mClassCut);
        if (!name.isEmpty())
            return name;
    }
    // The window is gone (or says nothing): the name of its process, and failing that
    // the one name of what cannot be named, never an empty one.
    const QString comm = ReadProcStat(mProcRoot, ProcessPID(psn)).comm;
    return comm.trimmed().isEmpty() ? NothingInFrontName() : CapAppName(comm);
}

quint32 X11Probes::ProcessPID(quint64 psn) { return quint32(psn >> 32); }

HW_HOT bool X11Probes::CanSee() const { return !d->Broken(); }

void X11Probes::BareRoundTrip()
{
    if (!d->Broken())
        std::free(xcb_get_input_focus_reply(d->c, xcb_get_input_focus(d->c), nullptr));
}

} // namespace hw

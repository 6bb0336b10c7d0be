#pragma once
// What the vendor services take from the program that runs them: the preference store,
// the version texts, the vendor's address, and the seams through which they reach the
// user and the desktop (alerts, the browser, the network test). The app fills one; a
// test fills its own with recorders and short time limits.

#include "platform/VersionRecord.h"
#include "services/VendorSettings.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;

namespace hw {

class BPrefs;

// A modal alert with up to three buttons; the answer is the index of the button pressed.
struct Alert {
    enum class Icon { None, Caution };
    Icon icon = Icon::None;
    QString message;
    QString explanation;
    QStringList buttons{QStringLiteral("OK")};
    int defaultButton = 0;
    int cancelButton = -1;
};

struct ServicesEnv {
    // Holds the remembered e-mail address and the random generator; must outlive every
    // window and check started with this environment.
    BPrefs* prefs = nullptr;
    VersionRecord version;
    QString versionString;               // Apv::VersionString
    std::function<QString()> osVersion;  // Apv::OSVersion; may give ""
    std::function<bool()> isQuitting;    // App::IsQuitting; a running update check stops
    std::function<void()> quit;          // App::Quit, for the quit key of a modal window; empty: the key only closes it

    // The vendor's home page; other pages and the posts are built on its scheme and host.
    QString vendorUrl = QString::fromLatin1(vendor::kHomeUrl);

    // Seams. Empty ones mean the real thing: QDesktopServices, a QMessageBox, and Qt's
    // network information (an unknown state counts as connected).
    std::function<void(const QUrl&)> openUrl;
    std::function<int(const Alert&)> alert;
    std::function<bool()> isOnline;

    // Time limits, shorter in tests.
    int feedbackTimeoutMs = 15000;
    int feedbackTickMs = 1000;
    int updateTimeoutMs = 20000;
    int updateWatchMs = 500;

    QWidget* parent = nullptr; // owner of the alerts shown by the update check
};

// The platform name the vendor's server is told.
inline constexpr char kPlatformName[] = "Linux";
// A reply is read up to this many bytes; anything longer is no answer of the server's.
inline constexpr qint64 kMaxReplyBytes = 1024;

namespace Services {
void OpenUrl(const ServicesEnv& env, const QUrl& url);
int ShowAlert(const ServicesEnv& env, const Alert& alert);
bool IsOnline(const ServicesEnv& env);
// What the network information's answer means for a check: only a known disconnect
// keeps it from asking; an unknown state counts as connected.
bool CountsAsOnline(int reachability);
} // namespace Services

} // namespace hw

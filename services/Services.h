#pragma once
// The Help menu's way into the vendor services: one call per command. The app owns one
// ServicesContext for the run; a test makes its own. What the environment points to
// (the preference store) must outlive the windows.

#include "services/ServicesEnv.h"

#include <QPointer>

namespace hw {

class AboutWnd;
class Feedback;
class MbUpdates;

struct ServicesContext {
    explicit ServicesContext(ServicesEnv environment = {}) : env(std::move(environment)) {}

    ServicesEnv env;
    // The one window of each kind, while it exists.
    QPointer<Feedback> feedback;
    QPointer<AboutWnd> about;
};

// Shows the feedback form, creating it when none exists; a hidden form comes back
// with its text.
Feedback* ShowFeedback(ServicesContext& context);
// Starts one update check, which ends by itself. passive: silent unless there is an offer.
MbUpdates* CheckForUpdates(bool passive, ServicesContext& context);
// Shows the about window, creating it when none exists.
AboutWnd* ShowAbout(ServicesContext& context);

} // namespace hw

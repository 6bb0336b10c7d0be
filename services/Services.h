#pragma once
// The Help menu's way into the vendor services: one call per command. The environment
// is copied; what it points to (the preference store) must outlive the windows.

#include "services/ServicesEnv.h"

namespace hw {

class AboutWnd;
class Feedback;
class MbUpdates;

// Shows the feedback form, creating it when none exists; a hidden form comes back
// with its text.
Feedback* ShowFeedback(const ServicesEnv& env);
// Starts one update check; it ends by itself. passive: silent unless there is an offer.
MbUpdates* CheckForUpdates(bool passive, const ServicesEnv& env);
// Shows the about window, creating it when none exists.
AboutWnd* ShowAbout(const ServicesEnv& env);

} // namespace hw

#include "services/Services.h"

#include "services/AboutWnd.h"
#include "services/Feedback.h"
#include "services/MbUpdates.h"

#include <QPointer>

namespace hw {

namespace {
QPointer<Feedback> gFeedback;
QPointer<AboutWnd> gAbout;
} // namespace

Feedback* ShowFeedback(const ServicesEnv& env)
{
    if (!gFeedback)
        gFeedback = new Feedback(env, env.parent);
    gFeedback->show();
    gFeedback->raise();
    gFeedback->activateWindow();
    return gFeedback;
}

MbUpdates* CheckForUpdates(bool passive, const ServicesEnv& env)
{
    return new MbUpdates(passive, env);
}

AboutWnd* ShowAbout(const ServicesEnv& env)
{
    if (!gAbout)
        gAbout = new AboutWnd(env, AboutArt::Loaded());
    gAbout->ModeAbout();
    return gAbout;
}

} // namespace hw

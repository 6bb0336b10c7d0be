#include "services/Services.h"

#include "services/AboutWnd.h"
#include "services/Feedback.h"
#include "services/MbUpdates.h"

namespace hw {

Feedback* ShowFeedback(ServicesContext& context)
{
    if (!context.feedback) {
        context.feedback = new Feedback(context.env, context.env.parent);
        context.feedback->setAttribute(Qt::WA_DeleteOnClose);
    }
    context.feedback->show();
    context.feedback->raise();
    context.feedback->activateWindow();
    return context.feedback;
}

MbUpdates* CheckForUpdates(bool passive, ServicesContext& context)
{
    return new MbUpdates(passive, context.env);
}

AboutWnd* ShowAbout(ServicesContext& context)
{
    if (!context.about)
        context.about = new AboutWnd(context.env, AboutArt::Loaded());
    context.about->ModeAbout();
    return context.about;
}

} // namespace hw

#include "app/GnomeOffer.h"

#include "app/Apv.h"
#include "monitor/MonitorWnd.h"
#include "platform/gnome/GnomeProbes.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace hw {

void OfferToEnableGnomeExtension(GnomeProbes& probes)
{
    auto ask = [&probes] {
        static bool asked = false;
        if (asked || !probes.State().CanEnable())
            return;
        asked = true;
        // Not modal: nothing waits for the user, neither the heartbeat nor a quit.
        auto* box = new QMessageBox(QMessageBox::Question, Apv::AppName(),
                                    QStringLiteral("Hourwright cannot see which application is in front: %1.\n\n"
                                                   "Enable the extension now?")
                                        .arg(probes.Blindness()));
        QPushButton* enable = box->addButton(QStringLiteral("Enable"), QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
        box->setDefaultButton(enable);
        box->setObjectName(QStringLiteral("GnomeEnableOffer"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        QObject::connect(box, &QMessageBox::buttonClicked, &probes, [&probes, enable](QAbstractButton* b) {
            if (b == enable)
                probes.EnableExtension();
        });
        box->show();
    };
    // Asked only when the extension stays disabled for a moment: on a locked screen GNOME
    // disables it too, and the screen saver's word may come a little after.
    auto* settle = new QTimer(&probes);
    settle->setSingleShot(true);
    settle->setInterval(3000);
    QObject::connect(settle, &QTimer::timeout, &probes, ask);
    QObject::connect(&probes, &GnomeProbes::StateChanged, settle, [&probes, settle] {
        if (probes.State().CanEnable())
            settle->start();
    });
    if (probes.State().CanEnable())
        settle->start();
    // The window's status line follows at once (a screen unlocked, the extension
    // enabled), not at its next refresh a minute later.
    QObject::connect(&probes, &GnomeProbes::StateChanged, &probes, [] {
        if (MonitorWnd* monitor = MonitorWnd::Current())
            monitor->RefreshData();
    });
}

} // namespace hw

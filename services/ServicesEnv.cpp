#include "services/ServicesEnv.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkInformation>
#include <QPushButton>

namespace hw::Services {

void OpenUrl(const ServicesEnv& env, const QUrl& url)
{
    if (env.openUrl)
        env.openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

int ShowAlert(const ServicesEnv& env, const Alert& alert)
{
    if (env.alert)
        return env.alert(alert);
    QMessageBox box(env.parent);
    box.setIcon(alert.icon == Alert::Icon::Caution ? QMessageBox::Warning : QMessageBox::NoIcon);
    // Alerts can carry what a server sent; it is shown as the characters it is.
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.message);
    if (!alert.explanation.isEmpty()) {
        box.setInformativeText(alert.explanation);
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }
    QList<QPushButton*> buttons;
    for (int i = 0; i < alert.buttons.size(); ++i) {
        const auto role = i == alert.cancelButton ? QMessageBox::RejectRole : QMessageBox::AcceptRole;
        buttons.append(box.addButton(alert.buttons[i], role));
    }
    if (alert.defaultButton >= 0 && alert.defaultButton < buttons.size())
        box.setDefaultButton(buttons[alert.defaultButton]);
    if (alert.cancelButton >= 0 && alert.cancelButton < buttons.size())
        box.setEscapeButton(buttons[alert.cancelButton]);
    box.exec();
    const int pressed = buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    return pressed >= 0 ? pressed : alert.cancelButton;
}

bool IsOnline(const ServicesEnv& env)
{
    if (env.isOnline)
        return env.isOnline();
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return true;
    return CountsAsOnline(static_cast<int>(info->reachability()));
}

bool CountsAsOnline(int reachability)
{
    return static_cast<QNetworkInformation::Reachability>(reachability)
           != QNetworkInformation::Reachability::Disconnected;
}

} // namespace hw::Services

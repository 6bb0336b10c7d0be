// The monitor window's part in the privacy controls: the pause on the status line,
// Forget... and Never Record... from the menus, the list's context menu and the
// categories panel, and the window reading again after a forget.
#include "monitor/MonitorWnd.h"

#include "monitor/AppListModel.h"
#include "monitor/AppListPage.h"
#include "monitor/AppTypeLB.h"
#include "monitor/ForgetDialog.h"
#include "monitor/PreferencesPage.h"
#include "monitor/PrivacyControls.h"
#include "monitor/PrivacyPanel.h"
#include "platform/Clock.h"
#include "reports/HourwiseReports.h"
#include "reports/RangeCondition.h"
#include "sampling/HourwiseMgr.h"

#include <QMenu>

namespace hw {

void MonitorWnd::WirePrivacy()
{
    if (mEnv.mgr)
        connect(mEnv.mgr, &HourwiseMgr::PauseChanged, this, &MonitorWnd::UpdateStatus);
    if (!mEnv.privacy)
        return;
    connect(mEnv.privacy, &PrivacyControls::StoreChanged, this, [this] {
        mPrefsView->Categories()->PreferencesAppTypes();
        RefreshData();
    });
    mAppPage->AppLB->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(mAppPage->AppLB, &QWidget::customContextMenuRequested, this, &MonitorWnd::ShowListMenu);
    mPrefsView->Categories()->NeverRecordHook = [this](const QString& app) { NeverRecord(app); };
    mPrefsView->AddPrivacy(mEnv.privacy);
}

QString MonitorWnd::SelectedApp() const
{
    const QModelIndex current = mAppPage->AppLB->currentIndex();
    if (!current.isValid() || !mAppPage->AppLB->selectionModel()->isRowSelected(current.row(), {}))
        return {};
    return mAppPage->AppModel->Cell(current.row(), 0);
}

void MonitorWnd::ShowListMenu(const QPoint& at)
{
    if (!mEnv.privacy)
        return;
    const QModelIndex index = mAppPage->AppLB->indexAt(at);
    if (!index.isValid())
        return;
    mAppPage->AppLB->selectRow(index.row());
    const QString app = mAppPage->AppModel->Cell(index.row(), 0);
    QMenu menu(this);
    QAction* forget = menu.addAction(QStringLiteral("&Forget..."));
    QAction* never = menu.addAction(QStringLiteral("&Never Record..."));
    QAction* chosen = AppTypeLB::Chooser() ? AppTypeLB::Chooser()(menu, mAppPage->AppLB->viewport()->mapToGlobal(at))
                                           : nullptr;
    if (chosen == forget)
        ShowForgetDialog(app);
    else if (chosen == never)
        NeverRecord(app);
}

void MonitorWnd::ShowForgetDialog(const QString& app)
{
    if (!mEnv.privacy || !mEnv.reports || !mEnv.mgr || !mEnv.mgr->IsStoreOpen() || mForgetDialog)
        return;
    // The names to choose from: every one the store knows, and the list's.
    mEnv.reports->GetAppType(QString(), true);
    QStringList apps = mEnv.reports->TypeList ? mEnv.reports->TypeList->keys() : QStringList();
    for (int row = 0; row < mAppPage->AppModel->rowCount(); ++row)
        if (const QString name = mAppPage->AppModel->Cell(row, 0); !apps.contains(name))
            apps << name;
    apps.sort(Qt::CaseInsensitive);
    const int range = mBar.XBRange->RowTag(mBar.XBRange->ListIndex()).toInt();
    std::optional<ForgetRequest> shown;
    if (const auto period = PeriodOf(range, Now().date()))
        shown = ForgetRequest::Days(QString(), period->first, period->next.addDays(-1));
    SystemClock system;
    const Clock& clock = mEnv.clock ? *mEnv.clock : static_cast<const Clock&>(system);
    ForgetDialog dialog(*mEnv.privacy, clock, apps, app, shown, RangeLabel(range), this);
    mForgetDialog = &dialog;
    dialog.exec();
}

void MonitorWnd::NeverRecord(const QString& app)
{
    if (mEnv.privacy)
        NeverRecordWithQuestion(this, *mEnv.privacy, app);
}

} // namespace hw

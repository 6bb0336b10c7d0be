// The monitor window's commands: its own menu until the application's command
// table installs the real one, the view buttons, and the menu items it handles.
#include "monitor/MonitorWnd.h"

#include "monitor/ExportReportDialog.h"
#include "monitor/TimelinePage.h"
#include "sampling/HourwiseMgr.h"

#include <QAction>
#include <QMenuBar>
#include <QStackedWidget>

namespace hw {

namespace {

const char* const kColumnKeys[] = {"ColumnsMouse", "ColumnsKeyboard", "ColumnsOther", "ColumnsCPU"};

} // namespace

void MonitorWnd::BuildMenu()
{
    // Until the application's command table installs its menus.
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* close = file->addAction(QStringLiteral("&Close"), this, [this] { HandleMenuCommand(QStringLiteral("FileClose")); });
    close->setShortcut(QKeySequence::Close);
    QAction* quit = file->addAction(QStringLiteral("&Quit"), this, &MonitorWnd::QuitRequested);
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QAction* update = view->addAction(QStringLiteral("Update Now"), this, [this] { HandleMenuCommand(QStringLiteral("ViewUpdateNow")); });
    update->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
}

void MonitorWnd::ShowView(XBarButton* pressed, int page)
{
    for (XBarButton* view : {mBar.XBApp, mBar.XBTimeline, mBar.XBPrefs})
        if (view != pressed)
            view->SetValue(false);
    mBar.XBRange->setEnabled(page != Preferences);
    mBar.XBType->setEnabled(page == Applications);
    mBar.XBSearch->setEnabled(page != Preferences);
    mPanels->setCurrentIndex(page);
}

void MonitorWnd::PressViewButton(int view)
{
    switch (view) {
    case Applications: mBar.XBApp->Push(); break;
    case Timeline: mBar.XBTimeline->Push(); break;
    case Preferences: mBar.XBPrefs->Push(); break;
    default: break;
    }
}

bool MonitorWnd::HandleMenuCommand(const QString& itemName)
{
    if (itemName == QLatin1String("FileClose")) {
        close();
        return true;
    }
    if (itemName == QLatin1String("WindowMinimize")) {
        showMinimized();
        return true;
    }
    if (itemName == QLatin1String("WindowZoom")) {
        isMaximized() ? showNormal() : showMaximized();
        return true;
    }
    if (itemName == QLatin1String("ViewUpdateNow")) {
        RefreshData();
        return true;
    }
    if (itemName == QLatin1String("FileExportReport")) {
        if (mEnv.reports && mEnv.mgr && mEnv.mgr->IsStoreOpen()) {
            const int range = mBar.XBRange->RowTag(mBar.XBRange->ListIndex()).toInt();
            const int type = mBar.XBType->ListCount() > 0 ? mBar.XBType->RowTag(mBar.XBType->ListIndex()).toInt() : 0;
            ExportReportDialog(this, *mEnv.reports, range, type, mBar.XBSearch->SearchStr());
        }
        return true;
    }
    if (itemName == QLatin1String("FileForget")) {
        ShowForgetDialog(SelectedApp());
        return true;
    }
    if (mTimelineView->HandleMenuCommand(itemName))
        return true;
    for (const char* key : kColumnKeys) {
        if (itemName == QLatin1String(key)) {
            SetPrefBool(key, !PrefBool(key, true));
            ModifyAppColumns();
            return true;
        }
    }
    return false;
}

} // namespace hw

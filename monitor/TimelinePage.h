#pragma once
// The timeline page: the graph canvas and, centred below it, the strip of four
// check boxes that switch the series. A check box, its preference and the View
// menu's item of the same series always agree: every change goes through
// TimelineCB_Action, which stores the preference once and sets the menu item.

#include "monitor/GraphCV.h"
#include "reports/TimelineGraph.h"

#include <QDate>
#include <QWidget>
#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QVBoxLayout;

namespace hw {

class BPrefs;

class TimelinePage : public QWidget {
    Q_OBJECT
public:
    // The menu items' names, in series order.
    static const std::array<QString, 4>& CommandNames();

    // builder makes the graph for a canvas size and the series style read from
    // the preferences at that moment.
    using Builder = std::function<ShapeGroup(int width, int height, const GraphSeriesStyle& style)>;

    TimelinePage(BPrefs* prefs, Builder builder, QWidget* parent = nullptr);

    // The View > Timeline items whose check marks follow the check boxes; any may be null.
    void SetSeriesActions(const std::array<QAction*, 4>& actions);
    // The four timeline commands, when the window is in front: flips the series
    // once and answers true; any other name answers false.
    bool HandleMenuCommand(const QString& itemName);
    // Sets the check boxes from the stored preferences, without storing anything.
    void TimelineCB_Open();

    GraphCV* Graph() const { return mGraph; }
    QCheckBox* TimelineCB(int index) const { return mBoxes[index]; }
    QWidget* CheckboxGP() const { return mStrip; }
    // Where the window puts the range captions, above the graph.
    QVBoxLayout* HeaderLayout() const { return mHeader; }

private:
    void TimelineCB_Action(int index, bool checked);

    BPrefs* mPrefs;
    Builder mBuilder;
    GraphCV* mGraph = nullptr;
    QWidget* mStrip = nullptr;
    QVBoxLayout* mHeader = nullptr;
    std::array<QCheckBox*, 4> mBoxes{};
    std::array<QAction*, 4> mActions{};
};

} // namespace hw

#pragma once
// The category filter of the toolbar: a button with a drop-down of the eight
// filter rows, whose icon and help tag show the chosen row. The chosen row's
// index (not its category code) survives restarts under "appType" (when there is
// a preference store).

#include <QObject>
#include <QString>
#include <array>
#include <functional>

namespace hw {

class BPrefs;
class XBarButton;

struct FilterRow {
    const char* text;
    int tag; // the category code; 0 lets every category but "Ignored" through
};
extern const std::array<FilterRow, 8> kFilterRows;

class XBTypeFilter : public QObject {
    Q_OBJECT
public:
    // Fills the button and chooses the stored row (XBType_Open). refresh is the
    // window's refresh, run on every later change of the row.
    XBTypeFilter(XBarButton& button, BPrefs* prefs, std::function<void()> refresh, QObject* parent = nullptr);

    // The category code of the chosen row, as the report takes it.
    int Category() const;
    int Row() const;
    // Stores the chosen row under "appType"; the window calls it as it closes.
    void XBType_Close();

private:
    void XBType_Change();

    XBarButton& mButton;
    BPrefs* mPrefs;
    std::function<void()> mRefresh;
    bool mOpening = true;
};

} // namespace hw

#pragma once
// The preferences page: the categories list on the left and, at the top right,
// the group "Timeline Colors" with one swatch per series.

#include <QWidget>
#include <array>

class QGroupBox;
class QVBoxLayout;

namespace hw {

class AppTypeLB;
class BPrefs;
class GraphColorCV;
class HourwiseReports;
class PrivacyControls;
class PrivacyPanel;

class PreferencesPage : public QWidget {
    Q_OBJECT
public:
    PreferencesPage(BPrefs* prefs, HourwiseReports* reports, QWidget* parent = nullptr);

    AppTypeLB* Categories() const { return mList; }
    GraphColorCV* Swatch(int series) const { return mSwatches[series]; }
    QGroupBox* ColorsBox() const { return mBox; }
    // Adds the privacy group (Keep History, Never Record) below the colours.
    void AddPrivacy(PrivacyControls* privacy);
    PrivacyPanel* Privacy() const { return mPrivacy; }

signals:
    void SeriesColorChanged(int series);

private:
    AppTypeLB* mList = nullptr;
    QGroupBox* mBox = nullptr;
    std::array<GraphColorCV*, 4> mSwatches{};
    QVBoxLayout* mSide = nullptr;
    PrivacyPanel* mPrivacy = nullptr;
};

} // namespace hw

#pragma once
// A timeline colour swatch: a soft grey gradient, a translucent frame, a black
// inset and the series colour. A release inside the swatch opens the colour
// picker; the chosen colour is stored under the series' colour key.

#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;

namespace hw {

class BPrefs;

// Paints the swatch artwork over a canvas of the given size.
void PaintColorSwatch(QPainter& painter, const QSize& size, const QColor& color);

class GraphColorCV : public QWidget {
    Q_OBJECT
public:
    // Given the current colour, answers the chosen one, or nothing when the user
    // dismissed the picker. Tests put a stub here; by default Qt's colour dialog.
    using ColorPicker = std::function<std::optional<QColor>(const QColor& current, QWidget* parent)>;
    static ColorPicker& Picker();

    GraphColorCV(BPrefs* prefs, int series, QWidget* parent = nullptr);

    int Series() const { return mSeries; }
    QSize sizeHint() const override { return {18, 18}; }

signals:
    // A new colour was stored; the graph takes it at its next paint.
    void ColorChanged(int series);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    BPrefs* mPrefs;
    int mSeries;
    bool mPressed = false;
};

} // namespace hw

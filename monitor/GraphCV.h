#pragma once
// The timeline canvas: on every paint it asks for a new shape group of its
// current size and draws it 24 pixels in from the left, where the y-axis labels
// sit. It keeps nothing between paints, so a resize or a switched series is
// drawn at once and the store is never read from here.

#include "reports/GraphShapes.h"

#include <QWidget>
#include <functional>

namespace hw {

class GraphCV : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<ShapeGroup(int width, int height)>;
    static constexpr int kOffsetX = 24;

    explicit GraphCV(QWidget* parent = nullptr);

    void SetBuilder(Builder builder);
    // Drawn over the middle of the plot while the series hold nothing; empty draws nothing.
    void SetEmptyHint(const QString& hint);
    QString EmptyHint() const { return mEmptyHint; }
    QSize sizeHint() const override { return {434, 199}; }
    QSize minimumSizeHint() const override { return {120, 60}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Builder mBuilder;
    QString mEmptyHint;
};

} // namespace hw

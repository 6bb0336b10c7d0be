#include "monitor/GraphCV.h"
#include "monitor/GraphColorCV.h"
#include "monitor/ShapePainter.h"
#include "monitor/TimelinePage.h"
#include "monitor/TimelinePrefs.h"
#include "reports/RangeCondition.h"
#include "reports/ReportFixture.h"
#include "ViewsFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace hw::test {
namespace {

QImage Canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

TEST(ShapePainter, PlacesRectanglesByTheirCentreAndTheGroupAtItsOffset)
{
    GraphShape r;
    r.kind = GraphShape::Kind::Rectangle;
    r.x = 10;
    r.y = 10;
    r.width = 10;
    r.height = 4;
    r.color = QColor(51, 51, 51);
    QImage image = Canvas(60, 30);
    QPainter p(&image);
    PaintShapeGroup(p, {r}, QPointF(24, 0));
    p.end();
    EXPECT_TRUE(Near(image, 29, 8, QColor(51, 51, 51), 0));  // x 5..14, y 8..11, moved by 24
    EXPECT_TRUE(Near(image, 38, 11, QColor(51, 51, 51), 0));
    EXPECT_TRUE(Near(image, 28, 9, Qt::white, 0));
    EXPECT_TRUE(Near(image, 39, 9, Qt::white, 0));
    EXPECT_TRUE(Near(image, 30, 12, Qt::white, 0));
}

TEST(ShapePainter, FiguresFillWithTheirOpacityAndTextIsCentredOnItsBaseline)
{
    GraphShape f;
    f.kind = GraphShape::Kind::Figure;
    f.points = {{40, 20}, {0, 20}, {0, 0}, {40, 0}};
    f.color = QColor(0, 255, 0);
    f.opacity = 60;
    f.outlineWidth = 0;
    GraphShape t;
    t.kind = GraphShape::Kind::Text;
    t.text = QStringLiteral("Max");
    t.font = QStringLiteral("SmallSystem");
    t.size = 9;
    t.color = Qt::black;
    t.x = 20;
    t.y = 40;
    QImage image = Canvas(40, 50);
    QPainter p(&image);
    PaintShapeGroup(p, {f, t}, QPointF(0, 0));
    p.end();
    EXPECT_TRUE(Near(image, 20, 10, QColor(102, 255, 102)));

    // The ink lies around x = 20, above the baseline, not below it.
    int minX = 40, maxX = -1, maxY = -1;
    for (int y = 21; y < 50; ++y)
        for (int x = 0; x < 40; ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
    ASSERT_GE(maxX, 0) << "no text drawn";
    EXPECT_LE(std::abs((minX + maxX) / 2 - 20), 2);
    EXPECT_LE(maxY, 40);
    EXPECT_GE(ShapeFont(t).pixelSize(), 9);
}

TEST(ShapePainter, CrowdedLabelsOfOneRowStayApart)
{
    ShapeGroup row;
    for (int d = 0; d < 31; ++d) {
        GraphShape t;
        t.kind = GraphShape::Kind::Text;
        t.text = QString::number(d + 1);
        t.font = QStringLiteral("SmallSystem");
        t.size = 9;
        t.color = Qt::black;
        t.x = 410.0 / 31 * d + 410.0 / 62;
        t.y = 15;
        row << t;
    }
    QImage image = Canvas(410, 20);
    QPainter p(&image);
    PaintShapeGroup(p, row, QPointF(0, 0));
    p.end();
    // Between the centres of "30" and "31" lies a column without ink.
    const int from = int(row[29].x), to = int(row[30].x);
    bool gap = false;
    for (int x = from; x <= to && !gap; ++x) {
        bool ink = false;
        for (int y = 0; y < 20; ++y)
            ink = ink || qGray(image.pixel(x, y)) < 200;
        gap = !ink;
    }
    EXPECT_TRUE(gap);
}

// The graph of a page over real series: the mouse series at 100 % in every bucket,
// the others at 0, so that the plot's colour tells which series are drawn.
class TimelinePageTest : public ReportFixture {
protected:
    TimelinePageTest()
    {
        PrefsEnv env;
        env.folder = prefsDir.path();
        prefs = std::make_unique<BPrefs>(std::move(env));
        Timeline& t = reports->TimelineObj;
        t.UseAltArray = false;
        t.x0 = QVector<double>(288, 0.0);
        t.x1 = QVector<double>(288, 1.0);
        t.x2 = QVector<double>(288, 0.0);
        t.x3 = QVector<double>(288, 0.0);
        page = std::make_unique<TimelinePage>(prefs.get(), [this](int w, int h, const GraphSeriesStyle& style) {
            ++builds;
            return BuildGraph(w, h, kToday, clock.Now().date(), reports->TimelineObj, style);
        });
        for (int i = 0; i < 4; ++i) {
            actions[i] = new QAction(TimelinePage::CommandNames()[i], page.get());
            actions[i]->setCheckable(true);
        }
        page->SetSeriesActions(actions);
        page->Graph()->setFixedSize(434, 199);
        page->show();
    }

    // A point of the plot away from grid lines: canvas (24 + 30, 120).
    ::testing::AssertionResult PlotIs(QColor c) { return Near(Grab(page->Graph()), 54, 120, c); }

    QTemporaryDir prefsDir;
    std::unique_ptr<BPrefs> prefs;
    std::unique_ptr<TimelinePage> page;
    std::array<QAction*, 4> actions{};
    int builds = 0;
};

TEST_F(TimelinePageTest, CheckBoxSwitchesTheSeriesStoresItAndSetsTheMenuItem)
{
    EXPECT_TRUE(page->TimelineCB(1)->isChecked());
    EXPECT_TRUE(actions[1]->isChecked());
    EXPECT_TRUE(PlotIs(QColor(102, 255, 102)));

    QSignalSpy toggles(actions[1], &QAction::toggled);
    page->TimelineCB(1)->click();
    EXPECT_FALSE(prefs->Lookup("TimelineMouse", true).ToBool(true));
    EXPECT_FALSE(actions[1]->isChecked());
    EXPECT_EQ(toggles.count(), 1);
    EXPECT_TRUE(PlotIs(QColor(Qt::white)));
    // Only its own key changed.
    EXPECT_FALSE(prefs->HasKey("TimelineAllUserActivity"));
    EXPECT_FALSE(prefs->HasKey("TimelineCPU"));
}

TEST_F(TimelinePageTest, MenuCommandFlipsOnceAndAgainRestoresAllThree)
{
    // As the menu does it: the action flips itself, then the window handles the command.
    QSignalSpy toggles(actions[1], &QAction::toggled);
    actions[1]->toggle();
    EXPECT_TRUE(page->HandleMenuCommand(QStringLiteral("TimelineMouse")));
    EXPECT_FALSE(actions[1]->isChecked());
    EXPECT_FALSE(page->TimelineCB(1)->isChecked());
    EXPECT_FALSE(prefs->Lookup("TimelineMouse", true).ToBool(true));
    EXPECT_EQ(toggles.count(), 1);
    EXPECT_TRUE(PlotIs(QColor(Qt::white)));

    actions[1]->toggle();
    EXPECT_TRUE(page->HandleMenuCommand(QStringLiteral("TimelineMouse")));
    EXPECT_TRUE(actions[1]->isChecked());
    EXPECT_TRUE(page->TimelineCB(1)->isChecked());
    EXPECT_TRUE(prefs->Lookup("TimelineMouse", false).ToBool(false));
    EXPECT_EQ(toggles.count(), 2);
    EXPECT_TRUE(PlotIs(QColor(102, 255, 102)));

    EXPECT_FALSE(page->HandleMenuCommand(QStringLiteral("ColumnsMouse")));
}

TEST_F(TimelinePageTest, OpensFromStoredPreferencesWithoutStoringThem)
{
    prefs->Value("TimelineKeyboard", false);
    page->TimelineCB_Open();
    EXPECT_FALSE(page->TimelineCB(2)->isChecked());
    EXPECT_TRUE(page->TimelineCB(0)->isChecked());
    EXPECT_FALSE(prefs->HasKey("TimelineMouse"));
}

TEST_F(TimelinePageTest, AllSeriesOffLeavesFrameGridAndLabelsOnly)
{
    Timeline& t = reports->TimelineObj;
    t.x0 = QVector<double>(288, 0.8);
    t.x2 = QVector<double>(288, 0.5);
    t.x3 = QVector<double>(288, 0.3);
    for (int i = 0; i < 4; ++i)
        page->TimelineCB(i)->click();
    const QImage image = Grab(page->Graph());
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 40)
                ++coloured;
        }
    EXPECT_EQ(coloured, 0);
    EXPECT_TRUE(Near(image, 24 + 30, 120, Qt::white, 0));              // plot
    EXPECT_TRUE(Near(image, 24 + 30, 93, QColor(204, 204, 204), 3));   // grid at mh, 51 % grey
    EXPECT_TRUE(Near(image, 24 + 1, 120, QColor(51, 51, 51), 0));      // y axis
    EXPECT_TRUE(Near(image, 24 + 100, 186, QColor(51, 51, 51), 0));    // x axis at G - 13
    int labelInk = 0;
    for (int y = 188; y < 199; ++y)
        for (int x = 24; x < 434; ++x)
            labelInk += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(labelInk, 24 * 3) << "the 24 hour labels";
    int axisInk = 0;
    for (int y = 0; y < 190; ++y)
        for (int x = 0; x < 22; ++x)
            axisInk += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(axisInk, 10) << "0%, 50% and Max";
}

TEST_F(TimelinePageTest, PaintRebuildsFromMemoryOnEveryPaint)
{
    const int before = builds;
    Grab(page->Graph());
    Grab(page->Graph());
    EXPECT_EQ(builds, before + 2);
    // The series changed in memory show at the next paint, with no reload.
    reports->TimelineObj.x1 = QVector<double>(288, 0.0);
    EXPECT_TRUE(PlotIs(QColor(Qt::white)));
}

TEST_F(TimelinePageTest, ColourChosenOnASwatchChangesOnlyItsSeries)
{
    GraphColorCV::ColorPicker saved = GraphColorCV::Picker();
    QList<QColor> offered;
    GraphColorCV::Picker() = [&](const QColor& current, QWidget*) -> std::optional<QColor> {
        offered << current;
        return QColor(255, 0, 255);
    };
    GraphColorCV swatch(prefs.get(), 1);
    QTest::mousePress(&swatch, Qt::LeftButton, {}, QPoint(9, 9));
    QTest::mouseRelease(&swatch, Qt::LeftButton, {}, QPoint(9, 9));
    GraphColorCV::Picker() = saved;

    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0], QColor(0, 255, 0));
    EXPECT_EQ(SeriesColor(prefs.get(), 1), QColor(255, 0, 255));
    EXPECT_EQ(SeriesColor(prefs.get(), 0), QColor(0, 204, 255));
    EXPECT_EQ(SeriesColor(prefs.get(), 2), QColor(0, 0, 255));
    EXPECT_EQ(SeriesColor(prefs.get(), 3), QColor(255, 0, 0));
    EXPECT_TRUE(Near(Grab(&swatch), 9, 9, QColor(255, 0, 255), 0));
    EXPECT_TRUE(PlotIs(QColor(255, 102, 255)));
}

class SwatchTest : public PrefsFixture {};

TEST_F(SwatchTest, ReleaseOutsideOrDismissedPickerChangesNothing)
{
    GraphColorCV::ColorPicker saved = GraphColorCV::Picker();
    int asked = 0;
    GraphColorCV::Picker() = [&](const QColor&, QWidget*) -> std::optional<QColor> {
        ++asked;
        return std::nullopt;
    };
    GraphColorCV swatch(prefs.get(), 3);
    QTest::mousePress(&swatch, Qt::LeftButton, {}, QPoint(9, 9));
    QTest::mouseRelease(&swatch, Qt::LeftButton, {}, QPoint(30, 9));
    QTest::mousePress(&swatch, Qt::LeftButton, {}, QPoint(9, 9));
    QTest::mouseRelease(&swatch, Qt::LeftButton, {}, QPoint(18, 9)); // x = W is outside
    EXPECT_EQ(asked, 0);
    QTest::mousePress(&swatch, Qt::LeftButton, {}, QPoint(0, 17));
    QTest::mouseRelease(&swatch, Qt::LeftButton, {}, QPoint(17, 0));
    GraphColorCV::Picker() = saved;
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(prefs->HasKey("colorCPU"));
}

TEST(SwatchArtwork, GradientFrameInsetAndFillAtTheirPixels)
{
    QImage image(18, 18, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter p(&image);
    PaintColorSwatch(p, image.size(), QColor(10, 20, 30));
    p.end();
    // The 1 x 8 gradient stretched over 18 rows: rows 0..1 come from 240, row 8 from
    // 224, rows 16..17 from 236.
    EXPECT_TRUE(Near(image, 1, 1, QColor(240, 240, 240), 0));
    EXPECT_TRUE(Near(image, 2, 8, QColor(224, 224, 224), 0));
    EXPECT_TRUE(Near(image, 1, 16, QColor(236, 236, 236), 0));
    // Frame: RGB 102 at half opacity over the gradient.
    EXPECT_TRUE(Near(image, 8, 0, QColor(171, 171, 171)));
    EXPECT_TRUE(Near(image, 0, 8, QColor(163, 163, 163)));
    EXPECT_TRUE(Near(image, 17, 8, QColor(163, 163, 163)));
    EXPECT_TRUE(Near(image, 8, 17, QColor(169, 169, 169)));
    // Inset: black at half opacity, one pixel wide around the colour.
    EXPECT_TRUE(Near(image, 3, 8, QColor(112, 112, 112)));
    EXPECT_TRUE(Near(image, 14, 8, QColor(112, 112, 112)));
    EXPECT_TRUE(Near(image, 4, 4, QColor(10, 20, 30), 0));
    EXPECT_TRUE(Near(image, 13, 13, QColor(10, 20, 30), 0));
    EXPECT_TRUE(Near(image, 2, 2, QColor(240, 240, 240), 0) || Near(image, 2, 2, QColor(224, 224, 224), 0));
}

} // namespace
} // namespace hw::test

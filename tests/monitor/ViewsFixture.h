#pragma once
// A fresh preference store in a temporary folder, and pixel helpers for the
// views' tests.

#include "prefs/BPrefs.h"

#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace hw::test {

class PrefsFixture : public ::testing::Test {
protected:
    PrefsFixture()
    {
        PrefsEnv env;
        env.folder = prefsDir.path();
        prefs = std::make_unique<BPrefs>(std::move(env));
    }
    QTemporaryDir prefsDir;
    std::unique_ptr<BPrefs> prefs;
};

inline QImage Grab(QWidget* w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Within tol on every channel.
inline ::testing::AssertionResult Near(const QImage& image, int x, int y, QColor want, int tol = 2)
{
    const QColor got = image.pixelColor(x, y);
    if (std::abs(got.red() - want.red()) <= tol && std::abs(got.green() - want.green()) <= tol &&
        std::abs(got.blue() - want.blue()) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << got.name().toStdString()
                                         << ", wanted " << want.name().toStdString();
}

} // namespace hw::test

// The floor that Hourwright's quiet second is held against: a bare Qt window with a
// one-second timer whose every tick makes one X round trip and nothing else.
//
//   bench_bare_window        (on the display named by DISPLAY)

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <xcb/xcb.h>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return 2; // not on X11

    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(320, 200);
    window.show();

    QTimer tick;
    tick.setInterval(1000);
    QObject::connect(&tick, &QTimer::timeout, [c] {
        // One request that needs an answer: a full round trip to the server.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    });
    tick.start();
    return app.exec();
}

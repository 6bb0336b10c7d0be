#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, so that a
// kill, Ctrl+C or a closed terminal quits the same way as the Quit command.

#include <QObject>

class QSocketNotifier;

namespace hw {

class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

signals:
    void QuitRequested(int signalNumber);

private:
    QSocketNotifier* mNotifier = nullptr;
};

} // namespace hw

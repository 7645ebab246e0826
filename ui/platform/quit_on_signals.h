#pragma once

#include <QObject>

class QSocketNotifier;

namespace tintwell {

// Ends the event loop on SIGTERM, SIGINT or SIGHUP (a session logging out),
// so that the program closes as cleanly as through File > Exit. The handler
// only writes a byte to a socket; the quitting happens in the event loop.
class QuitOnSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitOnSignals(QObject* parent);
    ~QuitOnSignals() override;

private:
    static void handle(int signal);

    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tintwell

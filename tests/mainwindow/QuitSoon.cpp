// Preloaded into the real program by the start-up test: ends its event loop
// shortly after the application object exists, so that the program runs its
// whole start-up and tear-down without a user to close it.
#include <QCoreApplication>
#include <QTimer>

namespace {
void quitSoon()
{
    const int delay = qEnvironmentVariableIntValue("VAPOMON_TEST_QUIT_AFTER_MS");
    QTimer::singleShot(delay > 0 ? delay : 300, QCoreApplication::instance(),
                       &QCoreApplication::quit);
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(quitSoon)

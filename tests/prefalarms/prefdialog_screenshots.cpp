// Shows the preferences dialog in HYV mode and writes one PNG per page and
// tab into the folder given as the argument, for a look under Xvfb.

#include "PrefTestSupport.h"
#include "common/FakeSecretStores.h"

#include "foundation/RegistryManager.h"
#include "prefalarms/PreferencesDialog.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

// Runs the event loop ten times, since a resize or layout handled in one pass can post more events
// for the next, and a picture taken too early would show a half-arranged page.
void settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    setHyvMode(true);

    // Declared before the registry, whose store is given its address, so that it is destroyed
    // after it.
    SecretVault vault;
    RegistryManager registry(std::make_unique<MemorySecretStore>(&vault));
    PreferencesDialog dialog(&registry);
    dialog.show();
    settle();
    auto *list = control<QListWidget>(&dialog, "pageList");
    auto *stack = control<QStackedWidget>(&dialog, "stackedWidget");
    for (int row = 0; row < list->count(); ++row) {
        list->setCurrentRow(row);
        const QString name = list->item(row)->text().toLower();
        auto *tabs = stack->currentWidget()->findChild<QTabWidget *>();
        // A page without a tab widget counts as one tab, so the inner loop still runs once and
        // writes a single picture named after the page alone.
        const int tabCount = tabs ? tabs->count() : 1;
        for (int tab = 0; tab < tabCount; ++tab) {
            QString file = name;
            if (tabs) {
                tabs->setCurrentIndex(tab);
                // The tab's text is made fit for a file name: page "Scan" with tab "Peak Jump"
                // would give scan-peak-jump.png.
                file += QLatin1Char('-') + tabs->tabText(tab).toLower().replace(' ', '-');
            }
            dialog.adjustSize();
            settle();
            dialog.grab().save(out.filePath(file + QStringLiteral(".png")));
        }
    }
    ArgvParser::destroyInstance();
    return 0;
}

// Not a test: writes pictures of the alarm displays in each state and of the
// set-up dialog into the folder given as the argument (run under xvfb-run).
#include "AlarmTestSupport.h"

#include "prefalarms/AlarmDialog.h"
#include "prefalarms/AnnunciatorPane.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    TestAlarmHost host;

    // One box per state: not set, no value (set below), normal, high-high,
    // high, low, low-low.
    AlarmStep pvst({2, 4, 18, 28, 32, 40, 44});
    pvst.setThresholds(4, {1e-5, 1e-6, 1e-8, 1e-9, -1});
    for (int mass : {18, 28, 32, 40, 44})
        pvst.setThresholds(mass, {1e-5, 1e-6, 1e-8, 1e-9, -1});
    AnnunciatorPane pane(pvst.step.get(), &pvst.view);
    pane.resize(900, 260);
    pane.show();
    pane.updateData();
    pvst.cycle({2.5e-7, 0, 1e-7, 3e-5, 4e-6, 5e-9, 2e-10});
    // The box of mass 4 keeps the no-value state: its series is emptied.
    pvst.step->data().series[1]->values.clear();
    pane.updateData();
    app.processEvents();
    pane.grab().save(out.filePath(QStringLiteral("annunciator-states.png")));

    // The leak-test field in its states, side by side.
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    const QList<std::pair<AlarmThresholds, QList<double>>> leaks {
        {{}, {1e-8}},
        {{1e-5, 1e-6, 1e-8, 1e-9, 1e-9}, {}},
        {{1e-5, 1e-6, 1e-8, 1e-9, 1e-9}, {1e-7}},
        {{1e-5, 1e-6, 1e-8, 1e-9, 1e-9}, {2e-6}},
        {{1e-5, 1e-6, 1e-8, 1e-9, 1e-9}, {1e-10}}};
    std::vector<std::unique_ptr<AlarmStep>> steps;
    for (const auto &[thresholds, values] : leaks) {
        steps.push_back(std::make_unique<AlarmStep>(QList<int> {4}, 4));
        AlarmStep &s = *steps.back();
        if (!thresholds.isEmpty())
            s.setThresholds(4, thresholds);
        for (double v : values)
            s.cycle({v});
        auto *leak = new LeakTestAlarmPane(s.step.get(), &s.view, &row);
        leak->setMinimumSize(340, 110);
        layout->addWidget(leak);
        leak->updateData();
    }
    row.show();
    app.processEvents();
    row.grab().save(out.filePath(QStringLiteral("leaktest-states.png")));

    for (int mode : {3, 4}) {
        AlarmThresholds list {1e-5, 1e-6, -1, 1e-10, 1e-7};
        AlarmDialog dialog(28, mode == 3 ? QStringLiteral("N2") : QString(), &list, mode);
        dialog.show();
        app.processEvents();
        dialog.grab().save(out.filePath(QStringLiteral("alarm-dialog-mode%1.png").arg(mode)));
    }
    return 0;
}

// Prints how long the status tree takes to rebuild a series Z20 instrument's
// branches (every parameter, two steps, auxiliary rows) with a shown tree view
// attached, against building the same rows as plain items in a detached model;
// and how long 1000 single-parameter updates take, against 1000 plain
// depth-first label searches over the same branch. Both pairs are measured in
// this run; exits with status 1 when either takes more than three times its
// reference. The view's own layout and painting after a rebuild, and the
// updates while the view re-measures each changed row, are printed beside.

#include "instrument/RgaZ20.h"
#include "instrument/RgaZ20Params.h"
#include "scan/StatusState.h"
#include "scan/StepConfig.h"
#include "statusio/StatusModel.h"
#include "statusio/StatusPane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRounds = 31;
constexpr int kUpdates = 1000;

struct Node
{
    QString label;
    QString value;
    std::vector<Node> children;
};

Node snapshot(const QStandardItem *item)
{
    Node node {item->text(), QString(), {}};
    const QStandardItem *parent = item->parent();
    const QStandardItem *value = parent ? parent->child(item->row(), 1) : item->model()->item(item->row(), 1);
    if (value)
        node.value = value->text();
    for (int row = 0; row < item->rowCount(); ++row)
        node.children.push_back(snapshot(item->child(row, 0)));
    return node;
}

void build(QStandardItem *parent, const Node &node)
{
    auto *label = new QStandardItem(node.label);
    label->setToolTip(node.label);
    auto *value = new QStandardItem(node.value);
    value->setToolTip(node.value);
    parent->appendRow({label, value});
    for (const Node &child : node.children)
        build(label, child);
}

QStandardItem *plainFind(QStandardItem *start, const QString &text)
{
    for (int row = 0; row < start->rowCount(); ++row) {
        QStandardItem *child = start->child(row, 0);
        if (child->text() == text)
            return child;
        if (QStandardItem *found = plainFind(child, text))
            return found;
    }
    return nullptr;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    RgaZ20Params params;
    params.insertValue("ID", "KVBMSQ320VER1.00SN12345");
    const CommandTable &table = RgaZ20::commandTableFor(false);
    QList<QByteArray> shownCommands;
    for (const QByteArray &cmd : RgaZ20::allCommands()) {
        params.insertValue(cmd, QByteArray::number(shownCommands.size() + 1));
        if (table.value(cmd).queryable)
            shownCommands << cmd;
    }
    auto *analog = new MassRangeCfg(1, nullptr);
    auto *pvst = new MultiMassCfg(3, nullptr);
    for (int mass : {2, 18, 28, 32, 44}) {
        auto *gas = new SingleMassCfg;
        gas->setName(QStringLiteral("M%1").arg(mass));
        gas->setMass(mass);
        pvst->addGas(gas);
    }
    AnalogInMap vin(0), iin(1);
    vin.enabled = true;
    vin.measName = QStringLiteral("Pirani");
    vin.unit = QStringLiteral("Torr");
    StatusState state;
    state.setRgaParams(&params);
    state.setCfgs({analog, pvst});
    state.setSsQueryOpts(SSQueryMapSharedPointer::create(
        QMap<int, int> {{1000, 1}, {1100, 1}, {1200, 0}, {1300, 1}, {1400, 0}, {1500, 0}}));
    state.setAnalogInMaps(&vin, &iin);

    // The tree as the "Status" tab shows it.
    StatusPane pane(&state, nullptr);
    StatusModel &model = *pane.model();
    QTreeView &view = *pane.treeView();
    pane.resize(600, 900);
    pane.show();
    app.processEvents();

    auto rebuild = [&] {
        model.setConfigurationData();
        model.setRgaParams();
        model.setSecondarySignals();
    };
    auto update = [&](int round) {
        for (int i = 0; i < kUpdates; ++i) {
            const QByteArray &cmd = shownCommands.at(i % shownCommands.size());
            model.setRgaParam(cmd, QByteArray::number(round * kUpdates + i));
        }
    };
    rebuild();
    app.processEvents();
    std::vector<Node> branches;
    for (const QString &name : {QStringLiteral("Scan Settings"), QStringLiteral("RGA"),
                                QStringLiteral("Auxiliary Signals")})
        branches.push_back(snapshot(model.findItems(name).first()));

    std::vector<double> treeTimes, layoutTimes, plainTimes, shownUpdateTimes, updateTimes, searchTimes;
    QStandardItemModel plain;
    QElapsedTimer clock;
    for (int round = 0; round < kRounds; ++round) {
        // The rebuild with the view attached; the view lays out and paints
        // afterwards, in the event loop, timed apart.
        clock.start();
        rebuild();
        treeTimes.push_back(clock.nsecsElapsed() / 1e6);
        clock.start();
        app.processEvents();
        layoutTimes.push_back(clock.nsecsElapsed() / 1e6);

        clock.start();
        plain.clear();
        plain.setColumnCount(2);
        for (const Node &branch : branches) {
            auto *top = new QStandardItem(branch.label);
            plain.appendRow(top);
            for (const Node &child : branch.children)
                build(top, child);
        }
        plainTimes.push_back(clock.nsecsElapsed() / 1e6);

        clock.start();
        update(round);
        shownUpdateTimes.push_back(clock.nsecsElapsed() / 1e6);
        app.processEvents();

        QStandardItem *rga = model.findItems(QStringLiteral("RGA")).first();
        int found = 0;
        clock.start();
        for (int i = 0; i < kUpdates; ++i) {
            const QByteArray &cmd = shownCommands.at(i % shownCommands.size());
            found += plainFind(rga, table.value(cmd).description) != nullptr;
        }
        searchTimes.push_back(clock.nsecsElapsed() / 1e6);
        if (found == 0)
            return 2;
    }
    // The updates' own work, without a view measuring each changed row.
    view.setModel(nullptr);
    for (int round = 0; round < kRounds; ++round) {
        clock.start();
        update(kRounds + round);
        updateTimes.push_back(clock.nsecsElapsed() / 1e6);
    }

    const double tree = median(treeTimes), plainBuild = median(plainTimes);
    const double updates = median(updateTimes), searches = median(searchTimes);
    std::printf("parameters: %lld stored, %lld shown\n", static_cast<long long>(RgaZ20::allCommands().size()),
                static_cast<long long>(shownCommands.size()));
    std::printf("rebuild with a shown tree view attached: %.3f ms; plain items in a detached model:"
                " %.3f ms; ratio %.2f (limit 3)\n",
                tree, plainBuild, tree / plainBuild);
    std::printf("  the view's layout and painting afterwards: %.3f ms\n", median(layoutTimes));
    std::printf("%d single-parameter updates: %.3f ms; %d plain label searches: %.3f ms;"
                " ratio %.2f (limit 3)\n",
                kUpdates, updates, kUpdates, searches, updates / searches);
    std::printf("  the same updates in the shown tree view: %.3f ms\n", median(shownUpdateTimes));
    delete analog;
    delete pvst;
    return tree > 3 * plainBuild || updates > 3 * searches ? 1 : 0;
}

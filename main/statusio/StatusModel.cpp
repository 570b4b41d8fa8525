/*
 * Builds a two-column tree of labels and values for the connection, scan steps, trigger,
 * instruments, auxiliary signals and data files, and keeps it in step with a StatusState. The
 * constructor adds the top rows, fills them and then connects the state's signals. Connection,
 * steps and schedule are rebuilt by clearing their branch; pressure reduction, signal options and
 * file names are updated after finding their row by its label text. The rebuilding slots read the
 * state through m_manager, so it must be up to date before it emits. textLines() writes the same
 * tree as indented text.
 */
#include "StatusModel.h"

#include "NumberText.h"
#include "foundation/AdvancedSettings.h"
#include "foundation/ArgvParser.h"
#include "foundation/EnumTexts.h"
#include "foundation/SharedHelpers.h"
#include "instrument/DeviceParams.h"
#include "scan/Schedule.h"
#include "scan/StatusState.h"
#include "scanplots/ScanPlotTables.h"

#include <QDateTime>
#include <functional>
#include <QLocale>
#include <QTimeZone>

namespace {

// The row labels, translated once.
struct Labels
{
    QString connection = StatusModel::tr("Connection");
    QString scanSettings = StatusModel::tr("Scan Settings");
    QString triggerSetup = StatusModel::tr("Trigger Setup");
    QString hyv = StatusModel::tr("HYV");
    QString rga = StatusModel::tr("RGA");
    QString auxSignals = StatusModel::tr("Auxiliary Signals");
    QString fileInfo = StatusModel::tr("File Information");
    QString item = StatusModel::tr("Item");
    QString value = StatusModel::tr("Value");
    QString status = StatusModel::tr("Status");
    QString target = StatusModel::tr("Target");
    QString name = StatusModel::tr("Name");
    QString serial = StatusModel::tr("S/N");
    QString instrument = StatusModel::tr("Instrument");
    QString mode = StatusModel::tr("Mode");
    QString startMass = StatusModel::tr("Start Mass");
    QString stopMass = StatusModel::tr("Stop Mass");
    QString pointsPerAmu = StatusModel::tr("Points per AMU");
    QString scanRate = StatusModel::tr("Scan Rate");
    QString detector = StatusModel::tr("Detector");
    QString dataAveraging = StatusModel::tr("Data Averaging");
    QString averagingFunction = StatusModel::tr("Averaging Function");
    QString averagingDepth = StatusModel::tr("Averaging Depth");
    QString averagingOverN = StatusModel::tr("Averaging over N Scans");
    QString bgSubtraction = StatusModel::tr("Background Subtraction");
    QString bgDataFile = StatusModel::tr("Background Data File");
    QString bgCalcMethod = StatusModel::tr("Background Calculation Method");
    QString gases = StatusModel::tr("Gases");
    QString gasName = StatusModel::tr("Gas Name");
    QString mass = StatusModel::tr("Mass");
    QString leakUnit = StatusModel::tr("Leak Unit");
    QString leakRateFactor = StatusModel::tr("Leak Rate Factor");
    QString disabled = StatusModel::tr("Disabled");
    QString enabled = StatusModel::tr("Enabled");
    QString togglingCem = StatusModel::tr("Toggling CEM");
    QString cemTargetState = StatusModel::tr("CEM Target State");
    QString idleFor = StatusModel::tr("Idle for");
    QString commands = StatusModel::tr("Commands");
    QString pressureReduction = StatusModel::tr("Pressure Reduction Scaling");
    QString prFactor = StatusModel::tr("P.R. Scaling Factor");
    QString triggeredEvery = StatusModel::tr("Triggered every");
    QString stoppedAfter = StatusModel::tr("Stopped after");
    QString triggerMode = StatusModel::tr("Trigger Mode");
    QString timeout = StatusModel::tr("Timeout");
    QString repeatEvery = StatusModel::tr("Repeat the Cycle every");
    QString rearmAfter = StatusModel::tr("Re-arm Trigger after");
    QString signalQuery = StatusModel::tr("Signal Query");
    QString analogVin = StatusModel::tr("Analog V-in");
    QString analogIin = StatusModel::tr("Analog I-in");
    QString enableMapping = StatusModel::tr("Enable Mapping");
    QString minInputV = StatusModel::tr("Minimum Input (V)");
    QString maxInputV = StatusModel::tr("Maximum Input (V)");
    QString minInputMa = StatusModel::tr("Minimum Input (mA)");
    QString maxInputMa = StatusModel::tr("Maximum Input (mA)");
    QString minMapping = StatusModel::tr("Mininum Mapping Value");
    QString maxMapping = StatusModel::tr("Maxinum Mapping Value");
    QString scalingMethod = StatusModel::tr("Mapping Scaling Method");
    QString measName = StatusModel::tr("Mapping Measurement Name");
    QString unit = StatusModel::tr("Mapping Unit");
    QString rgaDataFile = StatusModel::tr("RGA Data File");
    QString hyvTextFile = StatusModel::tr("HYV Text File");
};

const Labels &labels()
{
    // Built at the first call and kept for the rest of the program, so translators have to be
    // installed before that. Rows are later found by comparing their text with these same strings;
    // a label translated anew after a language change would no longer match.
    static const Labels texts;
    return texts;
}

// The locale of the program's start: numbers in the tree follow it.
const QLocale &startLocale()
{
    // Takes the default locale at the first call; a later QLocale::setDefault() does not change
    // it.
    static const QLocale locale;
    return locale;
}

// 5 and "Minute" give "5 Minute(s)". The number goes in first: its digits cannot contain a place
// marker that the second arg() would replace. %L1 groups digits by the default locale, so 1500
// reads "1,500" in US English.
QString valueWithUnit(int value, const QString &unitName)
{
    return QStringLiteral("%L1 %2(s)").arg(value).arg(unitName);
}

} // namespace

StatusModel::StatusModel(StatusState *manager, QObject *parent)
    : QStandardItemModel(parent)
    , m_manager(manager)
{
    const Labels &l = labels();
    setColumnCount(2);
    setHorizontalHeaderLabels({l.item, l.value});
    m_connection = addTopRow(l.connection, QStringLiteral(":/images/connection.png"));
    m_scanSettings = addTopRow(l.scanSettings, QStringLiteral(":/images/level-control.png"));
    m_triggerSetup = addTopRow(l.triggerSetup, QStringLiteral(":/images/schedule.png"));
    // This row exists only with HYV support, which is why m_hyv is tested before its branch is
    // filled.
    if (ArgvParser::isHyv())
        m_hyv = addTopRow(l.hyv, QStringLiteral(":/images/electronics.png"));
    m_rga = addTopRow(l.rga, QStringLiteral(":/images/electronics.png"));
    m_auxSignals = addTopRow(l.auxSignals, QStringLiteral(":/images/multiple-choice.png"));
    m_fileInfo = addTopRow(l.fileInfo, QStringLiteral(":/images/file-info.png"));

    // Any change of rows may move or delete a remembered label row.
    connect(this, &QAbstractItemModel::rowsAboutToBeRemoved, this, &StatusModel::forgetBranchRows);
    connect(this, &QAbstractItemModel::rowsInserted, this, &StatusModel::forgetBranchRows);
    connect(this, &QAbstractItemModel::rowsMoved, this, &StatusModel::forgetBranchRows);
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, &StatusModel::forgetBranchRows);
    connect(this, &QAbstractItemModel::layoutAboutToBeChanged, this, &StatusModel::forgetBranchRows);
    // Labels are in column 0, so only a change there can make a remembered text wrong. Value
    // changes in column 1, as setValue() makes them, leave the remembered rows in use.
    connect(this, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &topLeft) {
        if (topLeft.column() == 0)
            forgetBranchRows();
    });

    // The first fill comes before the connections: what the state already holds is shown at once,
    // without waiting for a signal.
    setConnectionData();
    setConfigurationData();
    setScheduleData();
    if (m_hyv)
        setHyvParams();
    setRgaParams();
    setSecondarySignals();

    // A model without a manager keeps its top rows and is never updated by signals.
    if (!manager)
        return;
    connect(manager, &StatusState::connectionChanged, this, &StatusModel::setConnectionData);
    connect(manager, &StatusState::configurationChanged, this, &StatusModel::setConfigurationData);
    connect(manager, &StatusState::scheduleChanged, this, &StatusModel::setScheduleData);
    connect(manager, &StatusState::rgaParamsChanged, this, &StatusModel::setRgaParams);
    connect(manager, &StatusState::rgaParamChanged, this, &StatusModel::setRgaParam);
    connect(manager, &StatusState::ssQueryOptsUpdated, this, &StatusModel::updateSSQueryOptions);
    // Only the kind of signal is passed on; the map itself is read from the manager, which must
    // hold the new one before it emits.
    connect(manager, &StatusState::analogInMapUpdated, this,
            [this](SW::AnalogSig which) { updateAnalogInputOptions(which); });
    connect(manager, &StatusState::pressureReductionUpdated, this,
            &StatusModel::updatePressureReductionOptions);
    connect(manager, &StatusState::rgaDataFileChanged, this, &StatusModel::setRgaDataFileInfo);
    connect(manager, &StatusState::hyvTextDataFileChanged, this,
            &StatusModel::setHyvTextDataFileInfo);
    if (ArgvParser::isHyv()) {
        connect(manager, &StatusState::hyvParamsChanged, this, &StatusModel::setHyvParams);
        connect(manager, &StatusState::hyvParamChanged, this, &StatusModel::setHyvParam);
    }
}

// Answers from tr() at each request, so the labels stored by setHorizontalHeaderLabels() are not
// what a view gets. Vertical headers and roles other than DisplayRole get an empty value.
QVariant StatusModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return tr("Item");
    if (section == 1)
        return tr("Value");
    return QVariant();
}

// ---------------------------------------------------------------- helpers

QStandardItem *StatusModel::addTopRow(const QString &text, const QString &icon)
{
    auto *item = new QStandardItem(QIcon(icon), text);
    QFont font = item->font();
    font.setWeight(QFont::Bold);
    item->setFont(font);
    item->setToolTip(text);
    // Only column 0 gets an item: a top row has no value cell until setValue() makes one, and
    // appendLines() prints it with an empty value.
    appendRow(item);
    return item;
}

// The label item comes back so that a caller can hang further rows under it, as for numbered steps
// and gases. The parent takes ownership of both items.
QStandardItem *StatusModel::appendFact(QStandardItem *parent, const QString &label,
                                       const QString &value, const QColor &color)
{
    auto *labelItem = new QStandardItem(label);
    labelItem->setToolTip(label);
    auto *valueItem = new QStandardItem(value);
    valueItem->setToolTip(value);
    // A fresh label has a NoBrush foreground; the style is made solid so that the brush really
    // carries the colour. An invalid colour gives the value the label's own brush.
    QBrush brush = labelItem->foreground();
    if (color.isValid()) {
        if (brush.style() == Qt::NoBrush)
            brush.setStyle(Qt::SolidPattern);
        brush.setColor(color);
    }
    valueItem->setForeground(brush);
    parent->appendRow({labelItem, valueItem});
    return labelItem;
}

// A row outside 0 to rowCount() means append. With three rows, 3 inserts after the last one while
// 4 and -1 append: the same place, without insertRow() getting an index out of range.
QStandardItem *StatusModel::appendGroup(QStandardItem *parent, const QString &text, int row)
{
    auto *item = new QStandardItem(text);
    item->setToolTip(text);
    auto *value = new QStandardItem;
    if (row < 0 || row > parent->rowCount())
        parent->appendRow({item, value});
    else
        parent->insertRow(row, {item, value});
    return item;
}

// The value cell is the right neighbour of the label. A top row has no parent item, so its
// neighbour is reached through the model, and such a label must already be in one. A null label is
// ignored, which lets callers pass in the result of a failed search.
void StatusModel::setValue(QStandardItem *label, const QString &text, const QColor &color)
{
    if (!label)
        return;
    QStandardItem *parent = label->parent();
    QStandardItem *valueItem = parent ? parent->child(label->row(), label->column() + 1)
                                      : label->model()->item(label->row(), label->column() + 1);
    if (!valueItem) {
        valueItem = new QStandardItem;
        if (parent)
            parent->setChild(label->row(), label->column() + 1, valueItem);
        else
            label->model()->setItem(label->row(), label->column() + 1, valueItem);
    }
    // One change announcement for text, tool tip and colour, none when all
    // stay as they are: single values arrive often while the tree is shown.
    QMap<int, QVariant> roles;
    if (valueItem->text() != text) {
        roles.insert(Qt::DisplayRole, text);
        roles.insert(Qt::ToolTipRole, text);
    }
    // An invalid colour means leave the colour alone, so one set earlier stays. The whole brush is
    // compared, since an equal one must not cause an announcement.
    if (color.isValid()) {
        QBrush brush = label->foreground();
        if (brush.style() == Qt::NoBrush)
            brush.setStyle(Qt::SolidPattern);
        brush.setColor(color);
        if (valueItem->foreground() != brush)
            roles.insert(Qt::ForegroundRole, brush);
    }
    if (roles.isEmpty())
        return;
    // Roles not named keep their values.
    if (QStandardItemModel *model = valueItem->model()) {
        model->setItemData(valueItem->index(), roles);
    } else {
        for (auto it = roles.cbegin(); it != roles.cend(); ++it)
            valueItem->setData(it.value(), it.key());
    }
}

// Searches depth first below start, without testing start itself: a match inside an earlier row's
// children wins over a later direct child. The tree is walked at each call, whereas
// findBranchRow() keeps the result of such a walk.
QStandardItem *StatusModel::findItem(QStandardItem *start, const QString &text)
{
    if (!start)
        return nullptr;
    for (int row = 0; row < start->rowCount(); ++row) {
        QStandardItem *child = start->child(row, 0);
        if (!child)
            continue;
        if (child->text() == text)
            return child;
        if (QStandardItem *found = findItem(child, text))
            return found;
    }
    return nullptr;
}

// Gives the same answer as findItem(), from a table built once per branch. A label that is not
// there gives null, and does so until rows are inserted, which calls forgetBranchRows().
QStandardItem *StatusModel::findBranchRow(QStandardItem *branch, const QString &label)
{
    if (!branch)
        return nullptr;
    // The tables of all branches are emptied together: after a row change the pointers in them may
    // lead to deleted items, so they are discarded unread.
    if (!m_branchRowsValid) {
        m_branchRows.clear();
        m_branchRowsValid = true;
    }
    auto branchIt = m_branchRows.find(branch);
    if (branchIt == m_branchRows.end()) {
        // Depth first, children before later siblings: the first row wins.
        QHash<QString, QStandardItem *> first;
        std::function<void(QStandardItem *)> walkFirst = [&](QStandardItem *item) {
            for (int row = 0; row < item->rowCount(); ++row) {
                QStandardItem *child = item->child(row, 0);
                if (!child)
                    continue;
                const QString text = child->text();
                // With a "Mode" row under each of two steps, the one under the first step is kept.
                if (!first.contains(text))
                    first.insert(text, child);
                walkFirst(child);
            }
        };
        walkFirst(branch);
        branchIt = m_branchRows.insert(branch, first);
    }
    return branchIt->value(label);
}

// Removed rows are deleted together with everything below them, so pointers into the branch are
// dead afterwards.
void StatusModel::clearRows(QStandardItem *item)
{
    if (item && item->rowCount() > 0)
        item->removeRows(0, item->rowCount());
}

// The item is deleted with its row and must not be used after the call. A row without a parent
// item is a top row and is removed through the model. Null is allowed, so the result of a failed
// findItem() can be passed in.
void StatusModel::removeRowOf(QStandardItem *item)
{
    if (!item)
        return;
    if (QStandardItem *parent = item->parent())
        parent->removeRow(item->row());
    else if (item->model())
        item->model()->removeRow(item->row());
}

// ---------------------------------------------------------------- connection

void StatusModel::setConnectionData()
{
    const Labels &l = labels();
    // Cleared before the manager is tested, so that without one the branch is empty rather than
    // stale.
    clearRows(m_connection);
    if (!m_manager)
        return;
    // Only these five: the record's login and password never reach the tree.
    const ConnectionTarget &record = m_manager->connection();
    appendFact(m_connection, l.status, connectionStateText(record.status));
    if (!record.target.isEmpty())
        appendFact(m_connection, l.target, record.target);
    if (!record.deviceName.isEmpty())
        appendFact(m_connection, l.name, record.deviceName);
    if (record.serialNumber > 0)
        appendFact(m_connection, l.serial, QString::number(record.serialNumber));
    if (ArgvParser::isHyv()) {
        const QString instrument = deviceTypeText(record.deviceType);
        if (!instrument.isEmpty())
            appendFact(m_connection, l.instrument, instrument);
    }
}

// ---------------------------------------------------------------- steps

void StatusModel::setConfigurationData()
{
    const Labels &l = labels();
    clearRows(m_scanSettings);
    const QList<BaseCfg *> steps = m_manager ? m_manager->cfgs() : QList<BaseCfg *>();
    int k = 0;
    for (BaseCfg *step : steps) {
        ++k;
        QStandardItem *parent = m_scanSettings;
        // From two steps on, each gets a numbered row of its own, "1 - " and the mode name for the
        // first, with its facts below. A single step puts its facts straight under the branch.
        // Disabled steps are numbered too, so the number is the position in the list.
        if (steps.size() >= 2) {
            parent = appendFact(m_scanSettings, QStringLiteral("%L1 - %2").arg(k).arg(step->modeName()),
                                step->isDisabled() ? tr("(Disabled)") : QString());
        }
        const int mode = step->mode();
        // The mode says which class to expect and the cast checks it: a step whose class does not
        // fit its mode adds no such facts instead of being misread.
        if (mode == 1 || mode == 2) {
            if (auto *range = qobject_cast<const MassRangeCfg *>(step))
                setMassRangeConfigurationData(parent, range);
        } else if (mode == 3 || mode == 4) {
            if (auto *multi = qobject_cast<const MultiMassCfg *>(step))
                setMultiMassConfigurationData(parent, multi);
        } else if (mode == 5) {
            if (auto *control = qobject_cast<const ControlCfg *>(step))
                setControlConfigurationData(parent, control);
        }
        if (step->isDisabled())
            appendFact(parent, l.disabled, yesNoText(true));
    }
    // These rows stand below the steps and belong to the whole branch.
    // updatePressureReductionOptions() finds them again by their labels and uses the same number
    // format, six significant digits: 0.125 stays "0.125", 1234567 becomes "1.23457e+06".
    const bool reduction = m_manager && m_manager->isPressureReductionEnabled();
    appendFact(m_scanSettings, l.pressureReduction, enabledText(reduction));
    if (reduction)
        appendFact(m_scanSettings, l.prFactor,
                   QString::number(m_manager->pressureReductionFactor(), 'g', 6));
}

void StatusModel::appendBackgroundRows(QStandardItem *parent, const ScanCfg *step)
{
    const Labels &l = labels();
    appendFact(parent, l.bgSubtraction, enabledText(step->isBgModeEnabled()));
    if (step->isBgModeEnabled()) {
        appendFact(parent, l.bgDataFile, step->bgDataPath());
        appendFact(parent, l.bgCalcMethod, step->bgCalcMethodName());
    }
}

void StatusModel::setMassRangeConfigurationData(QStandardItem *parent, const MassRangeCfg *step)
{
    if (!parent || !step)
        return;
    const Labels &l = labels();
    const QLocale &locale = startLocale();
    appendFact(parent, l.mode, scanModeText(step->mode()));
    appendFact(parent, l.startMass, locale.toString(step->startMass()));
    appendFact(parent, l.stopMass, locale.toString(step->stopMass()));
    appendFact(parent, l.pointsPerAmu, locale.toString(step->pointsPerAmu()));
    appendFact(parent, l.scanRate, locale.toString(step->scanRate(), 'f', 2));
    appendFact(parent, l.detector, step->detectorName());
    appendFact(parent, l.dataAveraging, enabledText(step->isAveragingEnabled()));
    if (step->isAveragingEnabled()) {
        // The same number is labelled by function: 1 shows it as a depth, other functions as the
        // number of scans averaged over.
        const int function = step->averagingFunction();
        appendFact(parent, l.averagingFunction, averagingFunctionText(function));
        appendFact(parent, function == 1 ? l.averagingDepth : l.averagingOverN,
                   locale.toString(step->averagingNScan()));
    }
    // Mode 2 shows its background settings; mode 1 does so only when launchMode is DevLaunch.
    if (step->mode() == 2 || (step->mode() == 1 && launchMode == DevLaunch))
        appendBackgroundRows(parent, step);
}

void StatusModel::setMultiMassConfigurationData(QStandardItem *parent, const MultiMassCfg *step)
{
    if (!parent || !step)
        return;
    const Labels &l = labels();
    appendFact(parent, l.mode, scanModeText(step->mode()));
    appendFact(parent, l.detector, step->detectorName());
    if (step->mode() != 4)
        appendBackgroundRows(parent, step);
    const QList<SingleMassCfg *> &gases = step->gases();
    // Two or more gases go under a group row, each with a row of its own; a single gas puts its
    // facts straight under the step. An empty list adds nothing.
    if (gases.size() >= 2) {
        auto *group = new QStandardItem(l.gases);
        group->setToolTip(l.gases);
        parent->appendRow(group);
        for (const SingleMassCfg *gas : gases) {
            QStandardItem *row
                = appendFact(group, gas->name(), gas->isDisabled() ? tr("(Disabled)") : QString());
            setSingleMassConfigurationData(row, gas, step->mode());
        }
    } else if (gases.size() == 1) {
        setSingleMassConfigurationData(parent, gases.first(), step->mode());
        // The leak rows need both mode 4 and exactly one gas; the factor is added only for leak
        // unit 1.
        if (step->mode() == 4) {
            appendFact(parent, l.leakUnit, leakTestUnitText(step->leakUnit()));
            if (step->leakUnit() == 1)
                appendFact(parent, l.leakRateFactor,
                           NumberText::format(startLocale(), step->leakRateFactor(), 'e', 2));
        }
    }
}

void StatusModel::setSingleMassConfigurationData(QStandardItem *parent, const SingleMassCfg *entry,
                                                 ScanMode mode)
{
    if (!parent || !entry)
        return;
    const Labels &l = labels();
    const QLocale &locale = startLocale();
    appendFact(parent, l.gasName, entry->name());
    appendFact(parent, l.mass, locale.toString(entry->mass()));
    appendFact(parent, l.scanRate, locale.toString(entry->scanRate(), 'f', 2));
    if (mode != 4)
        appendFact(parent, l.disabled, yesNoText(entry->isDisabled()));
}

void StatusModel::setControlConfigurationData(QStandardItem *parent, const ControlCfg *step)
{
    if (!parent || !step)
        return;
    const Labels &l = labels();
    // A script takes precedence: the other settings are shown only when it is empty. cemControl 3
    // gives toggling yes and target on, 2 gives toggling yes and target off; 1 gives toggling no
    // without a target row, since bit 0x1 counts only together with 0x2. With an empty script,
    // cemControl 0 and no idle time, the commands row is shown.
    if (step->script().isEmpty() && (step->cemControl() != 0 || step->idleTime() > 0)) {
        const bool toggling = step->cemControl() & 0x2;
        appendFact(parent, l.togglingCem, yesNoText(toggling));
        if (toggling)
            appendFact(parent, l.cemTargetState, onOffText(step->cemControl() & 0x1));
        appendFact(parent, l.idleFor, QStringLiteral("%L1 Second(s)").arg(step->idleTime()));
        return;
    }
    // Only the script's own editor shows what was typed: a login or password
    // is masked here as in the log.
    appendFact(parent, l.commands, maskedLines(step->script()));
}

// ---------------------------------------------------------------- schedule

void StatusModel::setScheduleData()
{
    const Labels &l = labels();
    clearRows(m_triggerSetup);
    const Schedule *schedule = m_manager ? m_manager->schedule() : nullptr;
    if (!schedule)
        return;
    appendFact(m_triggerSetup, l.mode, scheduleModeText(schedule->mode()));
    // Mode 0 reads the t_ values and mode 1 the hw_ ones; any other mode shows its name alone.
    if (schedule->mode() == 0) {
        appendFact(m_triggerSetup, l.triggeredEvery,
                   valueWithUnit(schedule->t_interval(), schedule->t_intervalUnitName()));
        if (schedule->t_enableNCycles())
            appendFact(m_triggerSetup, l.stoppedAfter, tr("%L1 Cycle(s)").arg(schedule->t_nCycles()));
    } else if (schedule->mode() == 1) {
        appendFact(m_triggerSetup, l.triggerMode, schedule->hw_triggerModeName());
        appendFact(m_triggerSetup, l.timeout,
                   valueWithUnit(schedule->hw_timeout(), schedule->hw_timeoutUnitName()));
        appendFact(m_triggerSetup, l.repeatEvery,
                   valueWithUnit(schedule->hw_interval(), schedule->hw_intervalUnitName()));
        appendFact(m_triggerSetup, l.rearmAfter, tr("%L1 Cycle(s)").arg(schedule->hw_nCycles()));
    }
}

// ---------------------------------------------------------------- auxiliary signals

void StatusModel::setSecondarySignals()
{
    const Labels &l = labels();
    // The group is filled while it is still outside the tree, so that views learn of it as one
    // inserted row. It is put in only if it got rows; an empty one has no owner and is deleted
    // here.
    auto *query = new QStandardItem(l.signalQuery);
    query->setToolTip(l.signalQuery);
    setSSQueryOptions(query);
    clearRows(m_auxSignals);
    if (query->rowCount() > 0)
        m_auxSignals->appendRow({query, new QStandardItem});
    else
        delete query;
    appendAnalogInputSignals();
}

void StatusModel::setSSQueryOptions(QStandardItem *groupItem)
{
    if (!groupItem || !m_manager)
        return;
    const SSQueryMapSharedPointer options = m_manager->ssQueryOpts();
    if (!options)
        return;
    clearRows(groupItem);
    const bool z20 = m_manager->isRgaZ20();
    for (auto it = options->cbegin(); it != options->cend(); ++it) {
        // Unless isRgaZ20() holds, only the entry with key 1000 is shown, whatever else the map
        // contains.
        if (!z20 && it.key() != 1000)
            continue;
        appendFact(groupItem, auxSignalNames().value(it.key()), queryOptionTexts().value(it.value()));
    }
}

void StatusModel::updateSSQueryOptions()
{
    // Refills the existing group, which keeps its place in the branch. The arguments of the signal
    // are not needed, since the options are read from the manager.
    if (QStandardItem *query = findItem(m_auxSignals, labels().signalQuery))
        setSSQueryOptions(query);
}

void StatusModel::appendAnalogInputSignals()
{
    if (!m_manager || !m_manager->isRgaZ20())
        return;
    const Labels &l = labels();
    // The pairs tie each id to its row label, as updateAnalogInputOptions() does for the same two
    // signals; the two places must agree.
    for (const auto &[id, text] : {std::pair {1300, l.analogVin}, std::pair {1400, l.analogIin}}) {
        auto *item = new QStandardItem(text);
        item->setToolTip(text);
        setAnalogInputOptions(id, item);
        if (item->rowCount() > 0)
            m_auxSignals->appendRow({item, new QStandardItem});
        else
            delete item;
    }
}

void StatusModel::setAnalogInputOptions(int ssId, QStandardItem *groupItem)
{
    if (!groupItem)
        return;
    const Labels &l = labels();
    clearRows(groupItem);
    const AnalogInMap *map = nullptr;
    QString minLabel, maxLabel;
    if (m_manager && ssId == 1300) {
        map = m_manager->analogVinMap();
        minLabel = l.minInputV;
        maxLabel = l.maxInputV;
    } else if (m_manager && ssId == 1400) {
        map = m_manager->analogIinMap();
        minLabel = l.minInputMa;
        maxLabel = l.maxInputMa;
    }
    // A missing map, one that is not enabled, or an id other than 1300 and 1400 ends in the single
    // row that says mapping is off; the limits of a map that is not in use are not shown.
    if (!map || !map->enabled) {
        appendFact(groupItem, l.enableMapping, yesNoText(false));
        return;
    }
    const QLocale &locale = startLocale();
    appendFact(groupItem, l.enableMapping, yesNoText(true));
    appendFact(groupItem, minLabel, NumberText::format(locale, map->inputMin, 'g', 6));
    appendFact(groupItem, maxLabel, NumberText::format(locale, map->inputMax, 'g', 6));
    appendFact(groupItem, l.minMapping, NumberText::format(locale, map->maptoMin, 'g', 6));
    appendFact(groupItem, l.maxMapping, NumberText::format(locale, map->maptoMax, 'g', 6));
    appendFact(groupItem, l.scalingMethod, scalingMethodTexts().value(map->scalingMethod));
    if (!map->measName.isEmpty())
        appendFact(groupItem, l.measName, map->measName);
    if (!map->unit.isEmpty())
        appendFact(groupItem, l.unit, map->unit);
}

void StatusModel::updateAnalogInputOptions(SW::AnalogSig which)
{
    const Labels &l = labels();
    QString text;
    int id = 0;
    if (which == SW::Analog_V) {
        text = l.analogVin;
        id = 1300;
    } else if (which == SW::Analog_I) {
        text = l.analogIin;
        id = 1400;
    } else {
        return;
    }
    QStandardItem *row = findItem(m_auxSignals, text);
    if (m_manager && m_manager->isRgaZ20()) {
        // A missing row makes appendAnalogInputSignals() add the rows for both signals. Starting
        // with neither, Analog_V adds both, and an Analog_I that follows finds its row and refills
        // it.
        if (!row) {
            appendAnalogInputSignals();
            row = findItem(m_auxSignals, text);
        }
        setAnalogInputOptions(id, row);
    } else if (row) {
        removeRowOf(row);
    }
}

// ---------------------------------------------------------------- in place

void StatusModel::updatePressureReductionOptions(bool enabled, double reductionFactor)
{
    const Labels &l = labels();
    if (QStandardItem *row = findItem(m_scanSettings, l.pressureReduction))
        setValue(row, enabledText(enabled), QColor());
    // The factor row exists only while reduction is on: switching on appends it at the end of the
    // branch, a new factor changes it in place, and switching off removes it.
    QStandardItem *factor = findItem(m_scanSettings, l.prFactor);
    if (enabled) {
        const QString text = QString::number(reductionFactor, 'g', 6);
        if (factor)
            setValue(factor, text, QColor());
        else
            appendFact(m_scanSettings, l.prFactor, text);
    } else if (factor) {
        removeRowOf(factor);
    }
}

void StatusModel::setRgaDataFileInfo(QString fileName)
{
    const QString &label = labels().rgaDataFile;
    // The old row is removed first, so an empty name leaves no row. A new name puts the row at the
    // end of the branch, after the other file's row if there is one.
    removeRowOf(findItem(m_fileInfo, label));
    if (!fileName.isEmpty())
        appendFact(m_fileInfo, label, fileName);
}

void StatusModel::setHyvTextDataFileInfo(QString fileName)
{
    const QString &label = labels().hyvTextFile;
    removeRowOf(findItem(m_fileInfo, label));
    if (!fileName.isEmpty())
        appendFact(m_fileInfo, label, fileName);
}

// ---------------------------------------------------------------- text

void StatusModel::appendLines(QStringList &lines, const QStandardItem *item, int depth)
{
    const QStandardItem *parent = item->parent();
    const QStandardItem *valueItem = parent ? parent->child(item->row(), 1)
                                            : item->model()->item(item->row(), 1);
    // The three texts go in with one arg() call, so a value that itself contains "%1" or "%3" is
    // printed as it is; chained calls would replace it. Each level indents by four blanks, so
    // depth 2 gives 8.
    lines << QStringLiteral("%1%2: %3")
                 .arg(QString(4 * depth, QLatin1Char(' ')), item->text(),
                      valueItem ? valueItem->text() : QString());
    for (int row = 0; row < item->rowCount(); ++row) {
        if (const QStandardItem *child = item->child(row, 0))
            appendLines(lines, child, depth + 1);
    }
}

QStringList StatusModel::textLines() const
{
    QStringList lines;
    lines << QStringLiteral("%1 - Residual Gas Analyzer Software").arg(applicationVersionText());
    // One time stamp serves both the date and the zone, so the abbreviation fits the time shown
    // even around a clock change.
    const QDateTime now = QDateTime::currentDateTime();
    lines << QStringLiteral("System Status (%1, %2)")
                 .arg(startLocale().toString(now, QLocale::LongFormat),
                      now.timeZone().abbreviation(now));
    lines << QString() << QString();
    // Each top row starts a block at depth 0 that ends with an empty line; the blocks follow the
    // order of the tree.
    for (int row = 0; row < rowCount(); ++row) {
        appendLines(lines, item(row, 0), 0);
        lines << QString();
    }
    return lines;
}

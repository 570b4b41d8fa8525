/*
 * Edits the target masses, peak width and scan rate of an auto peak tuning run and hands them to
 * the device. A mass edit goes from the cell through updateMassTable into m_cfg, and
 * refreshMassTable then writes the configuration's list back. The scan rate also goes straight to
 * the configuration, while width and masses reach the device when checkBeforeRun passes and calls
 * applyAutoTuneSettings. The end of a cycle asks for tuning results, the end of the run for the
 * RfDc tuning. The first masses, width and filter state are remembered so that they can be put
 * back.
 */
#include "AutoPeakTunePane.h"

#include "SpinBoxes.h"
#include "foundation/HelpMapper.h"
#include "foundation/Prompts.h"
#include "instrument/InstrumentIdentity.h"
#include "scan/ConfigurationManager.h"
#include "scan/DeviceProxy.h"
#include "scan/PeakTuneCfg.h"

#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

bool differs(double a, double b)
{
    // Widths are floating-point numbers, so they count as equal when less than 0.000001 apart. The
    // same test recognizes -1000, the mark for a width not yet reported.
    return std::abs(a - b) >= 1e-6;
}

} // namespace

AutoPeakTunePane::AutoPeakTunePane(DeviceProxy *proxy, ConfigurationManager *configurations,
                                   QWidget *parent)
    : QFrame(parent)
    , m_proxy(proxy)
    , m_configurations(configurations)
{
    setupForm();
    // Exactly one configuration, of type PeakTuneCfg, is accepted. Otherwise m_cfg stays null, and
    // the methods that use it check for that.
    if (m_configurations && m_configurations->cfgs().size() == 1)
        m_cfg = qobject_cast<PeakTuneCfg *>(m_configurations->cfgs().first());
    if (m_cfg)
        m_initialMasses = m_cfg->masses();
    else
        qCritical() << "Auto peak tuning requires a mass configuration";

    m_peakWidthSpinBox->setRange(0.4, 1.0);
    // valueChanged is connected further down, so this default is not taken for an edit. A width
    // reported by the device replaces it.
    m_peakWidthSpinBox->setValue(0.6);
    m_massTable->setColumnCount(1);
    m_massTable->setHorizontalHeaderLabels({tr("Mass (AMU)")});
    m_massTable->setRowCount(m_minRowCount);
    m_massTable->horizontalHeader()->setStretchLastSection(true);
    m_massTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_massTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells that the user starts in empty rows are cloned from this item, as are those made by
    // refreshMassTable, so both come out centred.
    auto *prototype = new QTableWidgetItem;
    prototype->setTextAlignment(Qt::AlignCenter);
    m_massTable->setItemPrototype(prototype);

    if (m_proxy) {
        m_proxy->reqTuneFwhmWidth();
        m_proxy->reqScanFilter();
    }
    if (m_cfg) {
        refreshMassTable();
        m_scanRate.showFor(m_cfg->rgaModel());
        connect(m_cfg, &BaseCfg::rgaModelChanged, this, &AutoPeakTunePane::onRgaModelChanged);
        connect(m_cfg, &PeakTuneCfg::massesAdjusted, this, &AutoPeakTunePane::onMassesAdjusted);
    }
    if (m_proxy) {
        connect(m_proxy, &DeviceManager::scanFilterAvailable, this,
                &AutoPeakTunePane::onScanFilterAvailable);
        connect(m_proxy, &DeviceManager::tuneFwhmWidthAvailable, this,
                &AutoPeakTunePane::updatePeakWidthSpinBox);
    }
    connect(m_peakWidthSpinBox, &QDoubleSpinBox::valueChanged, this,
            &AutoPeakTunePane::setRgaPeakWidth);
    // Both ways of opening a cell record its text, which updateMassTable needs to undo a rejected
    // entry.
    connect(m_massTable, &QTableWidget::cellActivated, this,
            &AutoPeakTunePane::setOriginalCellValue);
    connect(m_massTable, &QTableWidget::cellDoubleClicked, this,
            &AutoPeakTunePane::setOriginalCellValue);
    connect(m_massTable, &QTableWidget::itemChanged, this, &AutoPeakTunePane::updateMassTable);
    connect(m_scanRate.spinBox, &QDoubleSpinBox::valueChanged, this,
            &AutoPeakTunePane::setScanRate);
    connect(m_scanRate.comboBox, &QComboBox::currentIndexChanged, this,
            &AutoPeakTunePane::setDiscreteScanRate);
    if (m_configurations) {
        connect(m_configurations, &ConfigurationManager::runEnded, this,
                &AutoPeakTunePane::onRunEnded);
        connect(m_configurations, &ConfigurationManager::cycleEnded, this,
                &AutoPeakTunePane::onCycleEnded);
    }
    // The table takes the keys first; Delete clears a mass from there too.
    m_massTable->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_massTable);
    HelpMapper::setHelpId(this, HelpMapper::HelpId::PeakTuning);
}

AutoPeakTunePane::~AutoPeakTunePane()
{
    if (m_proxy && m_proxy->isRgaConnected()) {
        // Tuning is switched off when the pane goes, whether or not it was ever started from here.
        m_proxy->setAutoTuneEnabled(false);
        // INT_MIN means that the device never reported its filter state, so there is nothing to
        // put back.
        if (m_initialScanFilter != INT_MIN && m_initialScanFilter != m_proxy->scanFilterEnabled())
            m_proxy->setScanFilterEnabled(m_initialScanFilter);
    }
    HelpMapper::removeHelpId(this);
}

void AutoPeakTunePane::setupForm()
{
    setObjectName(QStringLiteral("AutoPeakTunePane"));
    resize(309, 408);
    auto *verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(20);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    auto *tableLayout = new QVBoxLayout;
    tableLayout->setObjectName(QStringLiteral("tableLayout"));
    tableLayout->setSpacing(4);
    auto *massTableHeaderLabel = new QLabel(tr("Target Mass Peaks"), this);
    massTableHeaderLabel->setObjectName(QStringLiteral("massTableHeaderLabel"));
    m_massTable = new QTableWidget(MaxRows, 1, this);
    m_massTable->setObjectName(QStringLiteral("massTable"));
    m_massTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // Tab leaves the table for the peak width instead of walking through the cells.
    m_massTable->setTabKeyNavigation(false);
    m_massTable->setAlternatingRowColors(true);
    tableLayout->addWidget(massTableHeaderLabel);
    tableLayout->addWidget(m_massTable);
    verticalLayout_2->addLayout(tableLayout);

    auto *peakOptGroupBox = new QGroupBox(tr("Peak Options"), this);
    peakOptGroupBox->setObjectName(QStringLiteral("peakOptGroupBox"));
    auto *horizontalLayout_2 = new QHBoxLayout(peakOptGroupBox);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto *peakWidthLabel = new QLabel(tr("Peak Width at FWHM (AMU)"), peakOptGroupBox);
    peakWidthLabel->setObjectName(QStringLiteral("peakWidthLabel"));
    peakWidthLabel->setToolTip(tr("Peak width (in AMU) at half of maximum amplitude"));
    m_peakWidthSpinBox = new DoubleSpinBox(peakOptGroupBox);
    m_peakWidthSpinBox->setObjectName(QStringLiteral("peakWidthSpinBox"));
    m_peakWidthSpinBox->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    horizontalLayout_2->addWidget(peakWidthLabel);
    horizontalLayout_2->addWidget(m_peakWidthSpinBox);
    verticalLayout_2->addWidget(peakOptGroupBox);

    verticalLayout_2->addWidget(m_scanRate.createGroup(this));

    setTabOrder(m_massTable, m_peakWidthSpinBox);
    setTabOrder(m_peakWidthSpinBox, m_scanRate.comboBox);
    setTabOrder(m_scanRate.comboBox, m_scanRate.spinBox);
}

// Texts are written into the items in place: the item being edited may be
// the one that signalled the change.
void AutoPeakTunePane::refreshMassTable()
{
    if (!m_cfg) {
        m_massTable->clearContents();
        return;
    }
    const QList<int> &masses = m_cfg->masses();
    // Without the blocker each text written below would signal itemChanged and call
    // updateMassTable in the middle of the refresh.
    const QSignalBlocker blocker(m_massTable);
    // One row more than there are masses leaves an empty one for the next entry: 12 masses ask for
    // 13 rows, subject to the two limits. m_minRowCount must not exceed MaxRows, or the clamp is
    // undefined.
    const int rows = std::clamp(int(masses.size()) + 1, m_minRowCount, MaxRows);
    m_massTable->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        const QString text = row < masses.size() ? QLocale().toString(masses.at(row)) : QString();
        QTableWidgetItem *item = m_massTable->item(row, 0);
        // An empty row without an item needs none, but an existing item past the end of the list
        // is blanked below.
        if (!item && text.isEmpty())
            continue;
        if (!item) {
            item = m_massTable->itemPrototype()->clone();
            m_massTable->setItem(row, 0, item);
        }
        item->setText(text);
    }
}

void AutoPeakTunePane::onMassesAdjusted()
{
    refreshMassTable();
}

void AutoPeakTunePane::setOriginalCellValue(int row, int column)
{
    // Clearing first means that a cell without an item is restored to empty text.
    m_cellTextBeforeEdit.clear();
    if (QTableWidgetItem *item = m_massTable->item(row, column))
        m_cellTextBeforeEdit = item->text();
}

bool AutoPeakTunePane::clearCurrentCell()
{
    QTableWidgetItem *item = m_massTable->currentItem();
    if (!item || item->text().isEmpty())
        return false;
    // The change signals itemChanged, and updateMassTable then drops the mass from the
    // configuration.
    item->setText(QString());
    return true;
}

void AutoPeakTunePane::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        clearCurrentCell();
        // Plain Delete is used up here even when the cell was empty.
        return;
    }
    QFrame::keyPressEvent(event);
}

bool AutoPeakTunePane::eventFilter(QObject *watched, QEvent *event)
{
    // While a cell is edited its editor has the keys, not the table.
    if (watched == m_massTable && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            clearCurrentCell();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void AutoPeakTunePane::updateMassTable(QTableWidgetItem *item)
{
    QIntValidator validator(MinMass, MaxMass);
    QString text = item->text();
    int position = 0;
    // Empty text is let through as the way to remove a mass. A partly valid number, which the
    // validator calls intermediate, is refused like a wrong one.
    if (text.isEmpty() || validator.validate(text, position) == QValidator::Acceptable) {
        QList<int> masses;
        // The list is built anew from all rows rather than patched at the edited one. Blank and
        // unreadable cells drop out and a repeated mass counts once, so cells 28, 44, 28 give 28,
        // 44 if these are within the limits.
        for (int row = 0; row < m_massTable->rowCount(); ++row) {
            const QTableWidgetItem *cell = m_massTable->item(row, 0);
            bool ok = false;
            const int mass = cell ? QLocale().toInt(cell->text(), &ok) : 0;
            if (ok && mass >= MinMass && mass <= MaxMass && !masses.contains(mass))
                masses << mass;
        }
        if (m_cfg)
            m_cfg->setMasses(masses);
        // Writing the list back closes the gap that a cleared cell leaves: 18, blank, 44 is shown
        // as 18, 44.
        refreshMassTable();
        // Rows count from 0, so this index is the row after the last mass, ready for the next
        // entry. When the table is full there is no such row and the call does nothing.
        m_massTable->selectRow(int(masses.size()));
        Q_EMIT modified();
        return;
    }
    Prompts::messageBox(
        this, QMessageBox::Critical, tr("Error"),
        tr("Mass must be an integer in the range of %1-%2 AMU").arg(MinMass).arg(MaxMass));
    // Putting the old text back must not signal another change, which would validate the cell
    // again.
    const QSignalBlocker blocker(m_massTable);
    item->setText(m_cellTextBeforeEdit);
}

void AutoPeakTunePane::setRgaPeakWidth(double width)
{
    // Without a device the stand-by value lies far outside the spin box's range, so any edit
    // counts as modified. The width itself is not sent here but in applyAutoTuneSettings.
    const double rgaWidth = m_proxy ? m_proxy->tuneFwhmWidth() : -1000.0;
    if (differs(width, rgaWidth))
        Q_EMIT modified();
}

void AutoPeakTunePane::updatePeakWidthSpinBox(double width)
{
    // Only the first report is kept as the width to restore; later ones just update the spin box.
    if (!differs(m_initialWidth, -1000.0))
        m_initialWidth = width;
    if (differs(width, m_peakWidthSpinBox->value())) {
        // A value coming from the device is not an edit, so setRgaPeakWidth must not see it.
        const QSignalBlocker blocker(m_peakWidthSpinBox);
        m_peakWidthSpinBox->setValue(width);
    }
}

void AutoPeakTunePane::onScanFilterAvailable(int value)
{
    if (m_initialScanFilter == INT_MIN)
        m_initialScanFilter = value;
}

void AutoPeakTunePane::requestDeviceSettings()
{
    // The marks go back to "not reported" before the requests are made, so that the next answers
    // are taken as the new initial values, even if they arrive during the calls.
    m_initialScanFilter = INT_MIN;
    m_initialWidth = -1000.0;
    if (m_proxy) {
        m_proxy->reqTuneFwhmWidth();
        m_proxy->reqScanFilter();
    }
}

void AutoPeakTunePane::setScanRate(double rate)
{
    if (m_cfg)
        m_cfg->setScanRate(rate);
    // Keeps the list of rates in step with the value set in the spin box.
    m_scanRate.selectNearest(rate);
}

void AutoPeakTunePane::setDiscreteScanRate(int index)
{
    const double rate = m_scanRate.showChoice(index);
    // A negative rate means that the choice gives none, and the configuration keeps its old one.
    if (rate >= 0.0 && m_cfg)
        m_cfg->setScanRate(rate);
}

void AutoPeakTunePane::onRgaModelChanged(int modelNumber)
{
    // The result decides which control supplies the rate, the spin box or the list. Its current
    // value is stored again, so that the configuration follows what the new model's control shows.
    if (m_scanRate.showFor(modelNumber))
        setScanRate(m_scanRate.spinBox->value());
    else
        setDiscreteScanRate(m_scanRate.comboBox->currentIndex());
}

void AutoPeakTunePane::checkBeforeRun(QString &errMsg)
{
    if (!m_cfg)
        return;
    const QList<int> &masses = m_cfg->masses();
    if (masses.size() < 2) {
        errMsg = tr("Auto peak tuning requires at least 2 masses.");
        return;
    }
    for (int i = 1; i < masses.size(); ++i) {
        // Neighbours are compared pairwise, so 18, 28, 29 fails on 29 - 28 = 1 while 18, 20
        // passes. A pair in descending order has a negative difference and fails too.
        if (masses.at(i) - masses.at(i - 1) < 2) {
            errMsg = tr("Auto peak tuning requires masses at least 2 AMU apart.");
            return;
        }
    }
    // Passing the checks also writes to the device, so this is more than a test; after an error
    // nothing is sent.
    applyAutoTuneSettings();
}

void AutoPeakTunePane::applyAutoTuneSettings()
{
    if (!m_proxy || !m_cfg)
        return;
    // Tuning runs with the scan filter on; the destructor puts the reported state back.
    if (m_proxy->scanFilterEnabled() != 1)
        m_proxy->setScanFilterEnabled(1);
    if (differs(m_peakWidthSpinBox->value(), m_proxy->tuneFwhmWidth()))
        m_proxy->setTuneFwhmWidth(m_peakWidthSpinBox->value());
    // The masses go out before tuning is enabled, so that it does not start on an earlier table.
    m_proxy->setTuneTable(m_cfg->masses());
    m_proxy->setAutoTuneEnabled(true);
}

void AutoPeakTunePane::onCycleEnded()
{
    if (m_proxy)
        m_proxy->reqAutoTuneResults();
}

void AutoPeakTunePane::onRunEnded()
{
    if (m_proxy)
        m_proxy->reqRfDcTuning();
}

void AutoPeakTunePane::restoreInitial()
{
    if (m_cfg) {
        m_cfg->setMasses(m_initialMasses);
        if (m_proxy)
            m_proxy->setTuneTable(m_initialMasses);
    }
    refreshMassTable();
    // Selects the row after the last restored mass, as after an edit.
    m_massTable->selectRow(int(m_initialMasses.size()));
    // A width never reported stays as it is.
    const double rgaWidth = m_proxy ? m_proxy->tuneFwhmWidth() : -1000.0;
    if (differs(m_initialWidth, -1000.0) && differs(m_initialWidth, rgaWidth)) {
        {
            // The inner block ends the blocking as soon as the value is set. While it lasts,
            // setRgaPeakWidth does not announce the restored width as a modification.
            const QSignalBlocker blocker(m_peakWidthSpinBox);
            m_peakWidthSpinBox->setValue(m_initialWidth);
        }
        if (m_proxy)
            m_proxy->setTuneFwhmWidth(m_initialWidth);
    }
}

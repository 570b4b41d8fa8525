/*
 * Builds and drives a scan-rate control that has two forms, a list of fixed rates and a free
 * number field, of which one is shown at a time. createGroup() must run first, because the other
 * methods use the widgets it creates. showFor() then picks the form by model, while
 * selectNearest() and showChoice() carry a rate into one widget with its signals blocked.
 */
#include "PeakTuneScanRate.h"

#include "SpinBoxes.h"
#include "instrument/InstrumentIdentity.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

QGroupBox *PeakTuneScanRate::createGroup(QWidget *parent)
{
    // The struct is no QObject and has no tr() of its own, so the translation context is named
    // here.
    const auto tr
        = [](const char *text) { return QCoreApplication::translate("PeakTuneScanRate", text); };
    auto *scanSettingsGroup = new QGroupBox(tr("Scan Settings"), parent);
    scanSettingsGroup->setObjectName(QStringLiteral("scanSettingsGroup"));
    auto *horizontalLayout = new QHBoxLayout(scanSettingsGroup);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    auto *scanRateLabel = new QLabel(tr("Scan Rate (AMU/s) "), scanSettingsGroup);
    scanRateLabel->setObjectName(QStringLiteral("scanRateLabel"));
    horizontalLayout->addWidget(scanRateLabel);
    auto *scanRateBoxesLayout = new QVBoxLayout;
    scanRateBoxesLayout->setObjectName(QStringLiteral("scanRateBoxesLayout"));
    comboBox = new QComboBox(scanSettingsGroup);
    comboBox->setObjectName(QStringLiteral("scanRateComboBox"));
    comboBox->addItems(scanRateLabels());
    comboBox->setCurrentIndex(1);
    spinBox = new DoubleSpinBox(scanSettingsGroup);
    spinBox->setObjectName(QStringLiteral("scanRateSpinBox"));
    spinBox->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
    // Set before the value, which a spin box clamps to the range in force.
    spinBox->setRange(0.08, 260.4);
    spinBox->setValue(scanRateTable.at(1));
    scanRateBoxesLayout->addWidget(comboBox);
    scanRateBoxesLayout->addWidget(spinBox);
    horizontalLayout->addLayout(scanRateBoxesLayout);
    horizontalLayout->addItem(
        new QSpacerItem(110, 18, QSizePolicy::Expanding, QSizePolicy::Minimum));
    return scanSettingsGroup;
}

bool PeakTuneScanRate::showFor(int modelNumber) const
{
    // A model number not listed here, 0 included, gets the list of fixed rates.
    const bool z20 = modelNumber == 120 || modelNumber == 220 || modelNumber == 320;
    comboBox->setHidden(z20);
    spinBox->setVisible(z20);
    return z20;
}

void PeakTuneScanRate::selectNearest(double rate) const
{
    const QSignalBlocker blocker(comboBox);
    comboBox->setCurrentIndex(noiseFloorFromScanRate(rate));
}

double PeakTuneScanRate::showChoice(int index) const
{
    // A combo box without a selection reports index -1, which ends here and leaves the spin box as
    // it was.
    if (index < 0 || index >= scanRateTable.size())
        return -1.0;
    const QSignalBlocker blocker(spinBox);
    spinBox->setValue(scanRateTable.at(index));
    // Read from the table, since the spin box may have rounded the value to its decimals.
    return scanRateTable.at(index);
}

/*
 * Builds the choice between manual and conditional control of one digital output and passes
 * loading and applying on to the two groups. Loading reaches both groups, while applying reaches
 * just the one whose button is checked. No signals are connected here, so the owner has to call
 * showGroup() when the choice changes.
 */
#include "DigitalOutputPages.h"

#include "DigitalConditionalOutput.h"
#include "DigitalManualOutput.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>

DigitalOutputChoice::DigitalOutputChoice(int outputKind, DeviceProxy *proxy, QWidget *parent,
                                         QBoxLayout *layout)
{
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(frame);
    row->setSpacing(20);
    row->addWidget(new QLabel(QObject::tr("Output Option"), frame));
    manualButton = new QRadioButton(QObject::tr("Manual Control"), frame);
    manualButton->setObjectName(QStringLiteral("manualControlButton"));
    conditionalButton = new QRadioButton(QObject::tr("Conditional Output"), frame);
    conditionalButton->setObjectName(QStringLiteral("conditionalOutputButton"));
    row->addWidget(manualButton);
    row->addWidget(conditionalButton);
    row->addStretch();
    manual = new DigitalManualOutput(outputKind, proxy, parent);
    conditional = new DigitalConditionalOutput(outputKind, proxy, parent);
    layout->addWidget(frame);
    layout->addWidget(manual);
    layout->addWidget(conditional);

    QWidget::setTabOrder(manualButton, conditionalButton);
    QWidget::setTabOrder(conditionalButton, manual->firstButton());
    QWidget::setTabOrder(manual->firstButton(), manual->secondButton());
    QWidget::setTabOrder(manual->secondButton(), conditional->table());
}

void DigitalOutputChoice::showGroup(bool showConditional)
{
    conditional->setVisible(showConditional);
    manual->setVisible(!showConditional);
}

void DigitalOutputChoice::load(int force)
{
    // Both buttons sit in the same frame and are auto-exclusive, so checking one clears the other
    // and toggled() reports a real change.
    if (force == -1)
        conditionalButton->setChecked(true);
    else
        manualButton->setChecked(true);
    // The conditional group is loaded whatever the force value is, so its table is already filled
    // if the user switches to it later.
    conditional->loadSettings();
    manual->setForceState(force);
}

void DigitalOutputChoice::apply()
{
    if (manualButton->isChecked())
        manual->applySettings();
    else
        conditional->applySettings();
}

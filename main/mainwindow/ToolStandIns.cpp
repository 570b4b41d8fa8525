#include "ToolStandIns.h"

#include <QLabel>

PeakTunePane::PeakTunePane(DeviceProxy *, ConfigurationManager *, QWidget *parent)
    : QWidget(parent)
{
    auto *label = new QLabel(tr("Peak Tuning"), this);
    label->setEnabled(false);
}

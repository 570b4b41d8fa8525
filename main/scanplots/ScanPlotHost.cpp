#include "ScanPlotHost.h"

#include <QPointer>

static QPointer<ScanPlotHost> s_host;

ScanPlotHost::ScanPlotHost(QObject *parent)
    : QObject(parent)
{
}

ScanPlotHost::~ScanPlotHost() = default;

ScanPlotHost *ScanPlotHost::instance()
{
    return s_host.data();
}

void ScanPlotHost::setInstance(ScanPlotHost *host)
{
    s_host = host;
}

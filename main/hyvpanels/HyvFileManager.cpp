#include "HyvFileManager.h"

HyvFileManager::HyvFileManager(StatusManager *, HyvDataManager *, HyvPlotDock *, QObject *parent)
    : QObject(parent)
{
}

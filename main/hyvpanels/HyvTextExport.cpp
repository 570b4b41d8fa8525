#include "HyvTextExport.h"

#include "HyvMeasData.h"

#include "foundation/Alert.h"

#include <QCoreApplication>

bool hasHyvTextToWrite(const HyvMeasData *history, QWidget *parent)
{
    // The ID and samples stay after a disconnection, until the next connection.
    if (history && !history->hyvId().isEmpty() && history->sampleCount() > 0)
        return true;
    Alert::warning(parent, QCoreApplication::translate("HyvTextExport", "HYV Measurements"),
                   QCoreApplication::translate("HyvTextExport", "No HYV measurements to write."));
    return false;
}

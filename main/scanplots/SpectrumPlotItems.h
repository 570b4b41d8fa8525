#pragma once

#include <QString>
#include <QStringList>

class SpectrumStepData;

// The second base of the spectrum plots: the header of an exported spectrum
// and the export of every stored scan of the step to a file of its own.
class SpectrumPlotItems
{
public:
    explicit SpectrumPlotItems(SpectrumStepData *stepData);
    virtual ~SpectrumPlotItems();

    // Appends nothing when the step has no configuration.
    virtual void textDataHeader(QStringList &lines);
    // True when finished or cancelled; false with errorText when there was
    // nothing to export or some files could not be written.
    virtual bool exportScanData(const QString &title, const QString &columnHeading,
                                const QString &fileTag);

    SpectrumStepData *const stepData;
    QString errorText;
};

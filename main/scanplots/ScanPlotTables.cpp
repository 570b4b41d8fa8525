#include "ScanPlotTables.h"

#include "foundation/Alert.h"
#include "foundation/EnumTexts.h"
#include "scan/StepData.h"
#include "scan/ViewFileManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

static QString tr(const char *text)
{
    return QCoreApplication::translate("ScanPlot", text);
}

#define SCAN_PLOT_TEXT(function, text)                                                             \
    const QString &function()                                                                      \
    {                                                                                              \
        static const QString value = tr(text);                                                     \
        return value;                                                                              \
    }

namespace ScanPlotText {
SCAN_PLOT_TEXT(analogScan, "Analog Scan")
SCAN_PLOT_TEXT(histogramScan, "Histogram Scan")
SCAN_PLOT_TEXT(pvstScan, "Pressure vs. Time Scan")
SCAN_PLOT_TEXT(derivedPvst, "Derived Pressure vs. Time")
SCAN_PLOT_TEXT(leakTest, "Leak Test")
SCAN_PLOT_TEXT(massAmu, "Mass (AMU)")
SCAN_PLOT_TEXT(intensity, "Intensity")
SCAN_PLOT_TEXT(previousIntensity, "Previous Intensity")
SCAN_PLOT_TEXT(ionCurrent, "Ion Current")
SCAN_PLOT_TEXT(partialPressure, "Partial Pressure")
SCAN_PLOT_TEXT(leakRate, "Leak Rate")
SCAN_PLOT_TEXT(totalPressure, "Total Pressure")
SCAN_PLOT_TEXT(rtdTemperature, "RTD Temperature")
SCAN_PLOT_TEXT(flangeTemperature, "Flange Temperature")
SCAN_PLOT_TEXT(gpioInput, "GPIO Input")
SCAN_PLOT_TEXT(textDataCurrentScan, "Text Data (Current Scan)")
SCAN_PLOT_TEXT(textDataCurrentScanTip, "Export chart data of current scan to a text file")
SCAN_PLOT_TEXT(textDataAllScans, "Text Data (All Scans)")
SCAN_PLOT_TEXT(textDataAllScansTip, "Export chart data of all scans to individual text files")
SCAN_PLOT_TEXT(showMassTable, "Show Mass Table")
SCAN_PLOT_TEXT(showMassTableTip, "Mass table shows the peak intensity at each nominal mass number.")
SCAN_PLOT_TEXT(showSsTable, "Show Auxiliary Signal Table")
SCAN_PLOT_TEXT(showSsTableTip,
               "Auxiliary signals include measurements such as total pressure, "
               "temperatures, I/O signals, etc.")
SCAN_PLOT_TEXT(labelCommonGases, "Label Common Gases")
SCAN_PLOT_TEXT(labelCommonGasesTip,
               "Label the peaks of the common gases. Applied to Analog and Histogram plots.")
SCAN_PLOT_TEXT(notEnoughData, "Not enough data to save")
SCAN_PLOT_TEXT(exportData, "Export Data")
SCAN_PLOT_TEXT(exportTextData, "Export Text Data")
} // namespace ScanPlotText

const QMap<int, QString> &auxSignalNames()
{
    static const QMap<int, QString> names = {
        {AuxSignal_TotalPressure, ScanPlotText::totalPressure()},
        {AuxSignal_RtdTemperature, ScanPlotText::rtdTemperature()},
        {AuxSignal_FlangeTemperature, ScanPlotText::flangeTemperature()},
        {AuxSignal_AnalogInVoltage, tr("Analog Input Voltage")},
        {AuxSignal_AnalogInCurrent, tr("Analog Input Current")},
        {AuxSignal_GpioInput, ScanPlotText::gpioInput()},
    };
    return names;
}

namespace AuxSignals {

const QList<int> &all()
{
    static const QList<int> ids
        = {AuxSignal_TotalPressure,   AuxSignal_RtdTemperature,  AuxSignal_FlangeTemperature,
           AuxSignal_AnalogInVoltage, AuxSignal_AnalogInCurrent, AuxSignal_GpioInput};
    return ids;
}

const QList<int> &temperatures()
{
    static const QList<int> ids = {AuxSignal_RtdTemperature, AuxSignal_FlangeTemperature};
    return ids;
}

const QList<int> &inputs()
{
    static const QList<int> ids
        = {AuxSignal_AnalogInVoltage, AuxSignal_AnalogInCurrent, AuxSignal_GpioInput};
    return ids;
}

const QList<int> &analogInputs()
{
    static const QList<int> ids = {AuxSignal_AnalogInVoltage, AuxSignal_AnalogInCurrent};
    return ids;
}

QString name(int id)
{
    return auxSignalNames().value(id);
}

QColor color(int id)
{
    return auxSignalColors.value(id);
}

} // namespace AuxSignals

int findPeakSampleIndex(const QwtSeriesData<QPointF> *series, int index, int halfWidth)
{
    const int n = series ? int(series->size()) : 0;
    if (n == 0)
        return -1;
    const int to = qMin(n - 1, index + halfWidth);
    double highest = -1.0;
    int found = -1;
    for (int i = qMax(0, index - halfWidth); i <= to; ++i) {
        const double y = series->sample(size_t(i)).y();
        if (y > highest) {
            highest = y;
            found = i;
        }
    }
    return found;
}

QString spectrumTextRow(double mass, double value, int massDecimals)
{
    const QString massText = QString::number(mass, 'f', massDecimals) + QLatin1Char(',');
    QString valueText = QString::number(value, 'e', 4);
    if (value >= 0.0)
        valueText.prepend(QLatin1Char(' '));
    return QStringLiteral("%1%2").arg(massText, 25).arg(valueText, 25);
}

namespace ScanPlotFiles {

static LineWriter s_writer;

bool writeLines(const QString &path, const QStringList &lines, QString *error)
{
    return s_writer ? s_writer(path, lines, error)
                    : ViewFileManager::writeLinesToFile(path, lines, error);
}

void reportFailedAutoSave(QWidget *parent, const QString &path, const QString &reason)
{
    const QString message
        = QCoreApplication::translate("ScanPlotFiles",
                                      "Text auto-save failed to write %1: %2\nThese data are no "
                                      "longer saved as text.")
              .arg(QDir::toNativeSeparators(path), reason);
    qCritical().noquote() << message;
    Alert::critical(parent, QCoreApplication::translate("ScanPlotFiles", "Error"), message);
}

void setLineWriter(LineWriter writer)
{
    s_writer = std::move(writer);
}

} // namespace ScanPlotFiles

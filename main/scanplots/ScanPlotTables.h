#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <qwt_series_data.h>

#include <functional>

class QWidget;

// Texts shared by the scan plots, translated once.
namespace ScanPlotText {
const QString &analogScan();
const QString &histogramScan();
const QString &pvstScan();
const QString &derivedPvst();
const QString &leakTest();
const QString &massAmu();
const QString &intensity();
const QString &previousIntensity();
const QString &ionCurrent();
const QString &partialPressure();
const QString &leakRate();
const QString &totalPressure();
const QString &rtdTemperature();
const QString &flangeTemperature();
const QString &gpioInput();
const QString &textDataCurrentScan();
const QString &textDataCurrentScanTip();
const QString &textDataAllScans();
const QString &textDataAllScansTip();
const QString &showMassTable();
const QString &showMassTableTip();
const QString &showSsTable();
const QString &showSsTableTip();
const QString &labelCommonGases();
const QString &labelCommonGasesTip();
const QString &notEnoughData();
const QString &exportData();
const QString &exportTextData();

// Untranslated.
inline constexpr const char *temperatureUnit = "C";
inline constexpr const char *fileTimeStampFormat = "yyyyMMdd-hhmmss-zzz";
inline constexpr const char *rowTimeStampFormat = "yyyy-MM-dd hh:mm:ss.zzz";
} // namespace ScanPlotText

// The auxiliary signals by id (1000 total pressure ... 1500 GPIO input).
namespace AuxSignals {
const QList<int> &all();
const QList<int> &temperatures();
const QList<int> &inputs();
const QList<int> &analogInputs();
// Empty for an unknown id.
QString name(int id);
// Invalid for an unknown id.
QColor color(int id);
} // namespace AuxSignals

// Auxiliary-signal id to its display name: 1000 "Total Pressure", 1100 "RTD
// Temperature", 1200 "Flange Temperature", 1300 "Analog Input Voltage",
// 1400 "Analog Input Current", 1500 "GPIO Input".
const QMap<int, QString> &auxSignalNames();

// Index of the highest sample within halfWidth samples of index: the first
// one above all before it, starting from -1; -1 when none.
int findPeakSampleIndex(const QwtSeriesData<QPointF> *series, int index, int halfWidth);

// One row of a spectrum export: mass and value right-aligned in 25
// characters each.
QString spectrumTextRow(double mass, double value, int massDecimals = 2);

// Text files of the plots, written by the view-file helpers.
namespace ScanPlotFiles {
// Replaces the file's content; false (a log line, the system's reason in
// error) when it cannot be written.
bool writeLines(const QString &path, const QStringList &lines, QString *error = nullptr);

// Tells the user, in a box over parent and in the log, that text auto-save
// could not write path, and why, and stops for these data. Callers report a
// file's first failure only and write no more to it.
void reportFailedAutoSave(QWidget *parent, const QString &path, const QString &reason);

// Test seam: the writer. An empty function restores the default.
using LineWriter
    = std::function<bool(const QString &path, const QStringList &lines, QString *error)>;
void setLineWriter(LineWriter writer);
} // namespace ScanPlotFiles

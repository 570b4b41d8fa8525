#pragma once

#include "gaslibrary/MassData.h"

#include "PlotAttributes.h"

#include <QColor>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVector>

#include <qwt_samples.h>
#include <qwt_text.h>

// One gas's composition over the analysed spectra.
struct CompvstSeries
{
    QString name;
    KvbQtPlot::CurveAttributes attributes;
    QList<double> partialPressures;
    QList<double> percentages;
};

// Guards every composition fit and the slot through which the fit's basis
// function finds the gas list of the manager that runs it.
extern QMutex analysisFitLock;

// The composition analysis of one analysis dock: fits the chosen library
// gases to one spectrum at a time by weighted least squares and keeps each
// gas's partial pressure and percentage, its series over time and the
// stacked bar samples.
class AnalysisManager : public QObject
{
    Q_OBJECT

public:
    explicit AnalysisManager(QObject *parent = nullptr);
    ~AnalysisManager() override;

    bool addGas(const MassData &species, const KvbQtPlot::CurveAttributes &attributes);
    int indexOfGas(const QString &name) const;
    MassData *gasAt(int index);
    void clearGases();
    void clearResults();
    // The gases' results are of a spectrum in another unit: until the next
    // fit they are placeholders again, as before the first.
    void forgetFitResults();

    void setData(const QList<int> &masses, const QList<double> &intensities);
    void compute();
    void computeBarSamples();
    void updateDisplayRange();
    void appendTimePoint(double time);

    QList<QColor> gasColors() const;
    QList<QwtText> gasTitles() const;

    const QList<MassData> &gases() const { return m_gases; }
    // Whether the gas took part in a fit that succeeded: until then its
    // partial pressure and percentage are placeholders, not results.
    bool hasFitResult(const QString &name) const { return m_fitted.contains(name); }
    const QList<CompvstSeries *> &series() const { return m_series; }
    const QList<double> &times() const { return m_times; }
    const QVector<QwtSetSample> &barSamples() const { return m_barSamples; }
    const QList<int> &masses() const { return m_masses; }
    const QList<double> &intensities() const { return m_intensities; }
    int rangeLow() const { return m_rangeLow; }
    int rangeHigh() const { return m_rangeHigh; }
    double barFloor() const { return m_barFloor; }
    int maxMass() const { return m_maxMass; }
    void setMaxMass(int mass) { m_maxMass = mass; }
    int dataUnit() const { return m_dataUnit; }
    void setDataUnit(int unit) { m_dataUnit = unit; }

    // Noise floor of a spectrum in the given pressure unit code.
    static double unitNoiseFloor(int dataUnit);
    // How long a fit waits for another one; tests shorten it.
    static void setFitLockTimeout(int milliseconds);
    static int fitLockTimeout();

Q_SIGNALS:
    void massSpectraComputed();

private:
    QList<MassData> m_gases;
    QList<int> m_masses;
    QList<double> m_intensities;
    QVector<QwtSetSample> m_barSamples;
    int m_maxMass = 100;
    int m_rangeLow = 0;
    int m_rangeHigh = 100;
    double m_barFloor;
    int m_dataUnit = 4;
    QList<CompvstSeries *> m_series;
    QList<double> m_times;
    QSet<QString> m_fitted;
};

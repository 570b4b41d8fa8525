#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>

class QJsonObject;
class QTextStream;

// Result codes of the gas library's readers; the data-file codes share their
// texts with the rest of the program (errorText).
namespace GasLibCode {
constexpr int Ok = 0;
constexpr int FileMissing = 200;
constexpr int OpenFailed = 201;
constexpr int BadVersion = 203;
constexpr int InvalidEntry = 204;
constexpr int Corrupted = 205;
constexpr int NoData = 206;
} // namespace GasLibCode

// One gas of the gas library: identity, factors and its reference fragment
// pattern. A plain value; the analysis writes its results into its own copies.
struct MassData
{
    // Fragments outside this range are not kept by the readers.
    static constexpr int MinFragmentMass = 1;
    static constexpr int MaxFragmentMass = 1000;

    QString name;
    QString cas;
    QString formula;
    double mw = 0.0;
    QColor color;
    double senFactor = 1.0;
    double prFactor = 1.0;
    QString comment;
    double partialPressure = 0.0;
    double percentage = 0.0;
    int firstMass = 0;
    int lastMass = 0;
    int fragmentCount = 0;
    int principalMass = 0;
    QList<int> masses;
    QList<double> intensities;
    // Intensity of each fragment in percent of the principal peak.
    QMap<int, double> normalized;

    int fromJson(const QJsonObject &entry);
    void toJson(QJsonObject &entry) const;
    void readLegacyLine(QTextStream &stream);
    int readJcampDx(const QString &path);

    void addFragment(int mass, double intensity);
    void removeFragment(int mass);
    void setFragmentIntensity(int mass, double intensity);
    // k > 0 attenuates high masses by exp(-mass * k) first.
    void renormalize(double k);
    void normalizeIntensities();
    bool hasPeakAt(int mass, int window, double ratio) const;

    // The import time that the importers write into comments.
    static QString importTimeText();
    static bool isValidFragmentMass(int mass)
    {
        return mass >= MinFragmentMass && mass <= MaxFragmentMass;
    }
};

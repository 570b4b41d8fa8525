#pragma once

#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>

// What the drivers, the facade and the step data exchange about a scan.

// Raw ion currents of one scan, in units of 1e-16 A.
using ICVector = QList<float>;

// Which auxiliary readings a step wants besides its masses, by signal id.
using QueryRequests = QSharedPointer<QMap<int, bool>>;

// One enabled mass of a multi-mass step.
struct MassScanParams
{
    QString name;
    int mass = 1;
    // Series V00 noise-floor index, -1 when not set.
    int noiseFloor = -1;
    // Series Z20 scan rate, -1 when not set.
    double scanRate = -1.0;
    // 0 Faraday cup, 1 CEM, 2 none known.
    int detector = 2;
};

// The scan settings of a mass-range step.
struct ScanParams
{
    int startMass = 1;
    int stopMass = 65;
    int stepsPerAmu = 10;
    double scanRate = 5.0;
    int detector = 2;
};

#pragma once

#include <QByteArray>
#include <QString>

// Process-wide values of the advanced settings file "rgacfg.ini". They hold
// their built-in defaults from program start and are set once while the main
// window is built (loadAdvancedIni); the log level lives with the log
// (AppLog.h).

// Time allowed to connect to one address during a TCP search, ms.
extern int searchConnectionTimeout;
// Communication timer of a TCP link, ms.
extern int ethernetCommTimeout;
// Communication timer of a serial link, ms.
extern int serialCommTimeout;
// Lowest value of logarithmic scales and baseline of bar charts.
extern double minLogValue;
// Lowest ion current the CEM tuning accepts, A.
extern double cemTuningMinIonCurrent;
extern bool detectorWarningOnRun;
extern bool tpQueryWarningOnRun;

enum LaunchMode { NormalLaunch = 0, AdvancedLaunch = 1, DevLaunch = 2 };
extern int launchMode;
// True exactly in the dev launch mode.
extern bool devMode;

// Mnemonic of the auxiliary query recorded in place of the temperature
// probe's reading; empty when none is configured.
extern QByteArray auxCmd;
// auxCmd as text.
extern QString auxCmdText;

/*
 * Gives the advanced settings their storage and the defaults that hold until the settings file is
 * loaded.
 */
#include "foundation/AdvancedSettings.h"

int searchConnectionTimeout = 5000;
int ethernetCommTimeout = 25000;
int serialCommTimeout = 25000;
double minLogValue = 1e-18;
double cemTuningMinIonCurrent = 1e-13;
bool detectorWarningOnRun = true;
bool tpQueryWarningOnRun = true;
int launchMode = NormalLaunch;
bool devMode = false;
QByteArray auxCmd;
QString auxCmdText;

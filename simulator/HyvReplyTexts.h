#pragma once

#include <QByteArray>
#include <QMap>

namespace sim {

// Reply codes of the HYV analyzer that the simulator queues for its clients.
enum HyvCode {
    HyvMissingParameter = 13,
    HyvOutOfRange = 15,
    HyvBadParameter = 16,
    HyvBypassPumpOff = 30,
    HyvBypassValveClosed = 32,
    HyvBypassValveOpen = 33,
    HyvSampleValveOpen = 34,
    HyvRoughingPumpOff = 36,
    HyvRoughingPumpOn = 37,
    HyvTurboPumpRunning = 41,
    HyvTurboNotReady = 42,
    HyvRgaOn = 43,
    HyvIgOn = 46,
    HyvLeakTestOn = 47,
    HyvSystemBakeOn = 48,
    HyvAutoSequenceOn = 49,
    HyvPressureCheckOff = 51,
    HyvTooManyErrors = 126
};

// The analyzer's texts of its reply codes 0 to 126; some codes have an empty text.
const QMap<int, QByteArray> &hyvReplyTexts();

} // namespace sim

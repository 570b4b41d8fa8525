#pragma once

#include "instrument/DeviceParams.h"

// Parameter set of the HYV analyzer: the last accepted reply for every key
// of its model family's command table, read through typed getters that give
// their default while a value is missing or not a number.
class HyvParams : public DeviceParams
{
    Q_OBJECT

public:
    explicit HyvParams(int family, QObject *parent = nullptr);

    static constexpr int Rtti = 300;
    int rtti() const override { return Rtti; }
    int family() const { return m_family; }

    int systemMode() const;
    int rgaState() const;
    int bpState() const;
    int rpState() const;
    int tpState() const;
    int bvState() const;
    int svState() const;
    int vvState() const;
    int igState() const;
    int igFilament() const;
    int heaterState() const;
    int pressureInterlockState() const;
    int msvSafetyInterlockState() const;
    int inletChannel() const;
    int userInterlockEnabled() const;
    int autoVentValve() const;
    int autoSampleValve() const;
    int extCMPressureRange() const;
    int systemBakeState() const;
    int systemBakeTime() const;
    int remainingBakeTime() const;
    int bakeTempElbow() const;
    int bakeTempChamber() const;
    int sampleTempElbow() const;
    int sampleTempChamber() const;
    int sampleTempSampleLine() const;
    int sampleTempCapillary() const;
    int sampleLineTemp() const;
    int capillaryTemp() const;

    bool isRgaOn() const;
    QString id() const;
    // "No errors" for 0, the analyzer's text for 1 to 126, else empty.
    static QString errorText(int code);
    static bool isHardwareError(int code);

private:
    int m_family;
};

#pragma once

#include "instrument/DeviceParams.h"

// Parameter set of the QRN Ethernet adapter: its own identity and login and
// the identification of the RGA behind it, keyed by the adapter's mnemonics.
class QrnParams : public DeviceParams
{
    Q_OBJECT

public:
    explicit QrnParams(QObject *parent = nullptr);

    static constexpr int Rtti = 200;
    int rtti() const override { return Rtti; }

    // The stored texts of "ZPDN", "ZPNM" and "ZPPW"; empty when none.
    QString deviceName() const;
    QString username() const;
    QString password() const;
};

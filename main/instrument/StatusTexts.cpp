/*
 * Names the set bits of an error byte or status register by choosing the matching enumeration and
 * letting statusKeysText() decode the value. V00 bytes are chosen by status bit, Z20 registers by
 * global bit or key index. An unknown selector is logged and gives an empty text, or a mask of 0.
 */
#include "instrument/StatusTexts.h"

#include "instrument/StatusEnums.h"

#include <QDebug>
#include <QMap>
#include <QMetaEnum>

namespace {

// Must follow the key order of GlobalStatus, because the key index picks the name: bit 8 is CEM,
// key 3, hence "CEMReg". A key added there needs an entry here, or indexing runs past the end.
const char *const registerEnumNames[]
    = {"RemoteCommsReg", "FilamentReg",    "QMFReg",     "CEMReg",         "AuxiliaryIOReg",
       "DetectorReg",    "PowerSupplyReg", "IonizerReg", "ElectronicsReg", "PressureReg"};

QMetaEnum globalStatusEnum()
{
    return statusEnum(FW::RgaZ20::staticMetaObject, "GlobalStatus");
}

} // namespace

QString v00ErrorByteText(int statusBit, int errorByte)
{
    static const QMap<int, const char *> enumNames = {
        {1, "RS232ErrorByte"}, {2, "FilamentErrorByte"}, {8, "CemErrorByte"},
        {16, "QmfErrorByte"},  {32, "DetErrorByte"},     {64, "PsErrorByte"},
    };
    const char *name = enumNames.value(statusBit, nullptr);
    if (!name) {
        qCritical() << "Unsupported error bit" << statusBit << errorByte;
        return QString();
    }
    return statusKeysText(statusEnum(FW::RgaV00::staticMetaObject, name), errorByte);
}

QString z20RegisterText(int globalBit, int value)
{
    const QMetaEnum global = globalStatusEnum();
    for (int i = 0; i < global.keyCount(); ++i) {
        if (global.value(i) == globalBit)
            return statusKeysText(statusEnum(FW::RgaZ20::staticMetaObject, registerEnumNames[i]),
                                  value);
    }
    qCritical() << "Unsupported subsystem value" << globalBit;
    return QString();
}

QString z20RegisterTextAt(int keyIndex, int value)
{
    return z20RegisterText(globalStatusEnum().value(keyIndex), value);
}

int z20RegisterMask(int keyIndex)
{
    if (keyIndex < 0 || keyIndex >= globalStatusEnum().keyCount()) {
        qCritical() << "Unsupported event register" << keyIndex;
        return 0;
    }
    return statusEnumSum(statusEnum(FW::RgaZ20::staticMetaObject, registerEnumNames[keyIndex]));
}

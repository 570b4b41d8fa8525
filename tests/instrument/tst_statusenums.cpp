/*
 * Checks the status enums that four FW namespaces expose through Qt's meta-object system, the
 * helpers that turn a register value into key names, and the start-up enable masks. A slot ending
 * in _data runs before the test of the same stem and fills its table, and the test then runs once
 * per row. Rows carry a small number for the namespace, which namespaceObject() maps to a
 * meta-object; statusEnum() then finds the enum by name. The expected counts and sums are
 * literals, so they do not depend on the enums under test.
 */
#include "instrument/StatusEnums.h"
#include "instrument/StatusTexts.h"

#include <QtTest>

class TestStatusEnums : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lookups_data();
    void lookups();
    void decoding_data();
    void decoding();
    void requiredEnables();
    void requiredEnableKeys_data();
    void requiredEnableKeys();
    void procedureRunTimes();
    void statusTexts_data();
    void statusTexts();
    void statusTextLogs();
    void registerMasks();
};

// Each row pins an enum by its key count, the sum of its values and its first key. Where the keys
// are distinct single bits, the sum is also the mask of all defined bits.
void TestStatusEnums::lookups_data()
{
    QTest::addColumn<int>("ns"); // 0 V00, 1 Z20, 2 calibration, 3 HYV
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("keys");
    QTest::addColumn<int>("sum");
    QTest::addColumn<QByteArray>("firstKey");

    // 123 is 1 + 2 + 8 + 16 + 32 + 64: six keys and none for 4, a gap that decoding() and
    // statusTextLogs() make use of.
    QTest::newRow("status byte") << 0 << QByteArray("StatusErrorByte") << 6 << 123
                                 << QByteArray("RS232_ERR");
    QTest::newRow("RS232") << 0 << QByteArray("RS232ErrorByte") << 7 << 127
                           << QByteArray("Bad_Command_Received");
    QTest::newRow("filament byte") << 0 << QByteArray("FilamentErrorByte") << 4 << 225
                                   << QByteArray("FL0_Single_Filament_Operation");
    QTest::newRow("CEM byte") << 0 << QByteArray("CemErrorByte") << 1 << 128
                              << QByteArray("EM7_No_Electron_Multiplier");
    QTest::newRow("QMF byte") << 0 << QByteArray("QmfErrorByte") << 3 << 208
                              << QByteArray("RF4_Power_Supply_in_Current_Limited_Mode");
    QTest::newRow("detector byte") << 0 << QByteArray("DetErrorByte") << 6 << 250
                                   << QByteArray("DET1_OP_AMP_Input_Offset_Voltage_Out_of_Range");
    QTest::newRow("PS byte") << 0 << QByteArray("PsErrorByte") << 2 << 192
                             << QByteArray("PS6_External_24V_PS_Votage_Below_22V");
    QTest::newRow("global") << 1 << QByteArray("GlobalStatus") << 10 << 1023
                            << QByteArray("Communications");
    QTest::newRow("comms") << 1 << QByteArray("RemoteCommsReg") << 14 << 16383
                           << QByteArray("Invalid_Command");
    // Thirteen of sixteen bits: 65535 less 2048, 4096 and 8192 is 51199.
    QTest::newRow("filament") << 1 << QByteArray("FilamentReg") << 13 << 51199
                              << QByteArray("Single_Filament_Detected");
    QTest::newRow("QMF") << 1 << QByteArray("QMFReg") << 4 << 15
                         << QByteArray("RF_Amplitude_Mismatch");
    QTest::newRow("CEM") << 1 << QByteArray("CEMReg") << 2 << 129
                         << QByteArray("Cannot_Set_CEM_Voltage");
    QTest::newRow("aux IO") << 1 << QByteArray("AuxiliaryIOReg") << 7 << 127
                            << QByteArray("Input_Current_Loop_Voltage_Power_Error");
    QTest::newRow("detector") << 1 << QByteArray("DetectorReg") << 5 << 143
                              << QByteArray("Probe_Not_Present");
    QTest::newRow("power") << 1 << QByteArray("PowerSupplyReg") << 3 << 224
                           << QByteArray("Power_Supply_Overcurrent");
    QTest::newRow("ionizer") << 1 << QByteArray("IonizerReg") << 5 << 31
                             << QByteArray("Repeller_Thermal_Limit");
    QTest::newRow("electronics") << 1 << QByteArray("ElectronicsReg") << 9 << 33263
                                 << QByteArray("Instrument_Shutdown_Detected");
    QTest::newRow("pressure") << 1 << QByteArray("PressureReg") << 6 << 63
                              << QByteArray("Filament_Drive_Overvoltage");
    // Seven distinct flags would sum to at least 127, so these are plain numbers; 0 to 6 add up to
    // 21.
    QTest::newRow("reading status")
        << 1 << QByteArray("PressureReadingStatus") << 7 << 21 << QByteArray("No_Error");
    // Values repeat here, so the sum is an addition and not an OR: 2000 + 1500 + 8000 + 3000 +
    // 2000 + 1500 + 1500 is 19500.
    QTest::newRow("procedures") << 2 << QByteArray("ProcRunTime") << 7 << 19500
                                << QByteArray("Repeller_Offset");
    QTest::newRow("system mode") << 3 << QByteArray("SystemMode") << 10 << 75
                                 << QByteArray("SystemMode_Off");
    QTest::newRow("RGA state") << 3 << QByteArray("RgaState") << 9 << 40 << QByteArray("Rga_Off");
    // A key count of -1 marks an enum the namespace must not have: GlobalStatus belongs to
    // namespace 1, and looking it up in 0 has to give an invalid QMetaEnum.
    QTest::newRow("absent") << 0 << QByteArray("GlobalStatus") << -1 << 0 << QByteArray();
}

// Returns a reference to a static object, so the caller may keep it. Any number other than 0, 1 or
// 2 gives HYV, so a mistyped ns does not fail here but searches that namespace.
static const QMetaObject &namespaceObject(int ns)
{
    switch (ns) {
    case 0:
        return FW::RgaV00::staticMetaObject;
    case 1:
        return FW::RgaZ20::staticMetaObject;
    case 2:
        return FW::Calibration::staticMetaObject;
    default:
        return FW::HYV::staticMetaObject;
    }
}

void TestStatusEnums::lookups()
{
    QFETCH(int, ns);
    QFETCH(QByteArray, name);
    QFETCH(int, keys);
    QFETCH(int, sum);
    QFETCH(QByteArray, firstKey);
    const QMetaEnum e = statusEnum(namespaceObject(ns), name.constData());
    QCOMPARE(e.isValid(), keys >= 0);
    if (keys < 0)
        return;
    QCOMPARE(e.keyCount(), keys);
    QCOMPARE(statusEnumSum(e), sum);
    // Key 0 is the first one declared, so this notices a changed order at the head of the enum,
    // which neither count nor sum would show.
    QCOMPARE(QByteArray(e.key(0)), firstKey);
}

// The reversed column has two kinds of empty: QString() is null and makes decoding() skip the
// reversed check, while QString("") is not null and demands an empty result.
void TestStatusEnums::decoding_data()
{
    QTest::addColumn<int>("ns");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reversed");

    QTest::newRow("zero") << 1 << QByteArray("QMFReg") << 0 << QString() << QString("");
    QTest::newRow("QMF 5") << 1 << QByteArray("QMFReg") << 5
                           << "RF_Amplitude_Mismatch|RF_Drive_Voltage_Too_High"
                           << "RF_Drive_Voltage_Too_High|RF_Amplitude_Mismatch";
    // 4 is the gap in StatusErrorByte, so a set bit without a key leaves no trace in either text.
    QTest::newRow("bit without key")
        << 0 << QByteArray("StatusErrorByte") << 4 << QString() << QString("");
    QTest::newRow("status 3") << 0 << QByteArray("StatusErrorByte") << 3 << "RS232_ERR|FIL_ERR"
                              << "FIL_ERR|RS232_ERR";
    // 0x7FFF holds bit 16384 too, so twelve keys match.
    QTest::newRow("filament 0x7FFF")
        << 1 << QByteArray("FilamentReg") << 0x7FFF
        << "Single_Filament_Detected|Cannot_Set_Emission|Pirani_Test_Failure__Unknown_Error|"
           "Pirani_Test_Failure__Cool_Down_Error|Pirani_Test_Failure__Timeout|"
           "Unknown_Filament_Emission_Error|Cannot_Set_Emission__Timeout|No_Filament|"
           "Internal_Emission_Measurement_Failure|Degas_Failure|Control_Voltage_Imbalance|"
           "Filament_Emission_Unstable"
        << QString();
}

void TestStatusEnums::decoding()
{
    QFETCH(int, ns);
    QFETCH(QByteArray, name);
    QFETCH(int, value);
    QFETCH(QString, text);
    QFETCH(QString, reversed);
    const QMetaEnum e = statusEnum(namespaceObject(ns), name.constData());
    QCOMPARE(statusKeysText(e, value), text);
    // Bits 2048, 4096 and 8192 have no key and add nothing.
    if (!reversed.isNull())
        QCOMPARE(statusKeysTextReversed(e, value), reversed);
}

// Entry i of z20RequiredEventEnables belongs to registers[i]. registerMasks() and the rows of
// requiredEnableKeys_data() rely on the same order, so a change to it has to be made in all three.
void TestStatusEnums::requiredEnables()
{
    static const char *const registers[]
        = {"RemoteCommsReg", "FilamentReg",    "QMFReg",     "CEMReg",         "AuxiliaryIOReg",
           "DetectorReg",    "PowerSupplyReg", "IonizerReg", "ElectronicsReg", "PressureReg"};
    QCOMPARE(z20RequiredEventEnables.size(), 10);
    const QMetaEnum global = statusEnum(FW::RgaZ20::staticMetaObject, "GlobalStatus");
    QCOMPARE(z20GlobalStatusMask, statusEnumSum(global));
    for (int i = 0; i < 10; ++i) {
        const int defined = statusEnumSum(statusEnum(FW::RgaZ20::staticMetaObject, registers[i]));
        // Holds only if every enabled bit is a defined one: an enable of 5 in a register that
        // defines just 1 would give 1 and fail.
        QCOMPARE(z20RequiredEventEnables.at(i) & defined, z20RequiredEventEnables.at(i));
    }
    // All electronics bits but 256, Power_On_Reset, are enabled: 33263 - 256 is 33007.
    QCOMPARE(z20RequiredEventEnables.at(8), 33263 - 256);
    QCOMPARE(z20RequiredEventEnables.at(3), 1);
    QCOMPARE(statusKeysText(statusEnum(FW::RgaZ20::staticMetaObject, "RemoteCommsReg"),
                            z20RequiredEventEnables.at(0)),
             QStringLiteral("Command_Timeout|Output_Buffer_Overflow|Execution_Error|"
                            "Procedure_Running|Procedure_Fail"));
    QCOMPARE(z20CemVoltageReadBackBits, QList<int>({8, 32, 64, 256, 512}));
    QCOMPARE(z20EmissionReadBackBits, QList<int>({2, 32, 64, 128, 256, 512}));
}

void TestStatusEnums::requiredEnableKeys_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("registerName");
    QTest::addColumn<QString>("keys");
    QTest::newRow("0 communications") << 0 << QByteArray("RemoteCommsReg")
                                      << "Command_Timeout|Output_Buffer_Overflow|Execution_Error|"
                                         "Procedure_Running|Procedure_Fail";
    QTest::newRow("1 filament")
        << 1 << QByteArray("FilamentReg")
        << "Cannot_Set_Emission|Pirani_Test_Failure__Unknown_Error|"
           "Pirani_Test_Failure__Cool_Down_Error|Pirani_Test_Failure__Timeout|"
           "Unknown_Filament_Emission_Error|Cannot_Set_Emission__Timeout|No_Filament|"
           "Internal_Emission_Measurement_Failure|Degas_Failure|Control_Voltage_Imbalance|"
           "Filament_Emission_Unstable|Filament_Emission_Runaway";
    QTest::newRow("2 QMF") << 2 << QByteArray("QMFReg")
                           << "RF_Amplitude_Mismatch|RF_Drive_Current_Too_High|"
                              "RF_Drive_Voltage_Too_High|RF_Frequency_Range_Error";
    QTest::newRow("3 CEM") << 3 << QByteArray("CEMReg") << "Cannot_Set_CEM_Voltage";
    QTest::newRow("4 auxiliary IO") << 4 << QByteArray("AuxiliaryIOReg")
                                    << "Input_Current_Loop_Voltage_Power_Error|HV_Disabled";
    QTest::newRow("5 detector")
        << 5 << QByteArray("DetectorReg")
        << "Probe_Not_Present|Electrometer_ADC_Overflow|Detector_Latchup|ADC_Test_Failure";
    QTest::newRow("6 power supply")
        << 6 << QByteArray("PowerSupplyReg")
        << "Power_Supply_Overcurrent|Power_Supply_Undervoltage|Power_Supply_Overvoltage";
    QTest::newRow("7 ionizer") << 7 << QByteArray("IonizerReg")
                               << "Repeller_Thermal_Limit|Repeller_Overcurrent|"
                                  "Focus_Plate_Thermal_Limit|Focus_Plate_Overcurrent|"
                                  "Repeller_Undervoltage";
    QTest::newRow("8 electronics")
        << 8 << QByteArray("ElectronicsReg")
        << "Instrument_Shutdown_Detected|Instrument_Overtemperature|Shift_Register_Error|"
           "Flash_Memory_Error|SPI_Transfer_Error|Watchdog_Reset|Unexpected_Instrument_Reset|"
           "Unknown_Instrument_Error";
    QTest::newRow("9 overpressure") << 9 << QByteArray("PressureReg")
                                    << "Filament_Drive_Overvoltage|Filament_Emission_Undercurrent|"
                                       "Pirani_Test_Fail|Focus_Plate_Overpressure";
}

// The enables the driver writes at start-up hold exactly the bits named for
// each register, and nothing beyond them.
void TestStatusEnums::requiredEnableKeys()
{
    QFETCH(int, index);
    QFETCH(QByteArray, registerName);
    QFETCH(QString, keys);
    const QMetaEnum reg = statusEnum(FW::RgaZ20::staticMetaObject, registerName.constData());
    // An index past the end gives -1, which has every bit set, so the row fails on a comparison
    // instead of asserting.
    const int mask = z20RequiredEventEnables.value(index, -1);
    QCOMPARE(statusKeysText(reg, mask), keys);
    // The text comparison cannot see an enabled bit that has no key, since decoding drops it.
    // Building the mask again from the names does: a QMF mask of 31 would read the same as 15, but
    // its four names give 15. An unknown name makes keyToValue() return -1 and fails as well.
    int named = 0;
    for (const QString &key : keys.split(QLatin1Char('|')))
        named |= reg.keyToValue(key.toLatin1().constData());
    QCOMPARE(mask, named);
}

// Goes by key position and not by value, because 2000 appears twice and 1500 three times, and a
// lookup by value would find just one key for each.
void TestStatusEnums::procedureRunTimes()
{
    const QMetaEnum e = statusEnum(FW::Calibration::staticMetaObject, "ProcRunTime");
    const QList<int> expected = {2000, 1500, 8000, 3000, 2000, 1500, 1500};
    // The loop takes its length from the enum, so expected needs an entry for every key and must
    // grow with ProcRunTime.
    for (int i = 0; i < e.keyCount(); ++i)
        QCOMPARE(e.value(i), expected.at(i));
    QCOMPARE(QByteArray(e.key(2)), QByteArray("Analog_Scan_High_Mass_Offset"));
}

// The selector means something else in each series: a single bit of StatusErrorByte for V00, a bit
// whose position is the register's index for Z20 by bit, and that index itself, 0 to 9, for Z20 by
// index.
void TestStatusEnums::statusTexts_data()
{
    QTest::addColumn<int>("series"); // 0 V00 by status bit, 1 Z20 by bit, 2 Z20 by index
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("RS232 byte") << 0 << 1 << 5 << "Bad_Command_Received|Command_Too_Long";
    QTest::newRow("filament byte") << 0 << 2 << 0xE1
                                   << "FL0_Single_Filament_Operation|"
                                      "FL5_Vacuum_Chamber_Pressure_Too_High|"
                                      "FL6_Unable_to_Set_Emission_Current|FL7_No_Filament_Detected";
    QTest::newRow("CEM byte") << 0 << 8 << 128 << "EM7_No_Electron_Multiplier";
    // The QMF byte defines 128, 64 and 16, so the value 1 matches no key and gives an empty text.
    QTest::newRow("QMF byte") << 0 << 16 << 1 << "";
    QTest::newRow("detector byte") << 0 << 32 << 130
                                   << "DET1_OP_AMP_Input_Offset_Voltage_Out_of_Range|"
                                      "DET7_ADC16_Test_Failure";
    QTest::newRow("PS byte") << 0 << 64 << 64 << "PS6_External_24V_PS_Votage_Below_22V";
    // Selector 4 is 1 << 2, which picks register 2, QMFReg.
    QTest::newRow("Z20 QMF") << 1 << 4 << 5 << "RF_Amplitude_Mismatch|RF_Drive_Voltage_Too_High";
    QTest::newRow("Z20 overpressure")
        << 1 << 512 << 40 << "Analog_Input_Voltage_Over_Limit|Focus_Plate_Overpressure";
    QTest::newRow("Z20 index 0") << 2 << 0 << 4096 << "Procedure_Running";
    QTest::newRow("Z20 index 8") << 2 << 8 << 256 << "Power_On_Reset";
}

void TestStatusEnums::statusTexts()
{
    QFETCH(int, series);
    QFETCH(int, selector);
    QFETCH(int, value);
    QFETCH(QString, text);
    if (series == 0)
        QCOMPARE(v00ErrorByteText(selector, value), text);
    else if (series == 1)
        QCOMPARE(z20RegisterText(selector, value), text);
    else
        QCOMPARE(z20RegisterTextAt(selector, value), text);
}

// ignoreMessage() has to come before the call that logs, and the test fails if the announced
// message never arrives. So each pair checks both the log line and the fallback result.
void TestStatusEnums::statusTextLogs()
{
    QTest::ignoreMessage(QtCriticalMsg, "Unsupported error bit 4 12");
    QCOMPARE(v00ErrorByteText(4, 12), QString());
    // 3 has two bits set and so names no single register, unlike 1, 2 or 4.
    QTest::ignoreMessage(QtCriticalMsg, "Unsupported subsystem value 3");
    QCOMPARE(z20RegisterText(3, 1), QString());
    QTest::ignoreMessage(QtCriticalMsg, "Unsupported event register 10");
    QCOMPARE(z20RegisterMask(10), 0);
}

void TestStatusEnums::registerMasks()
{
    // The sums of the lookup rows, ordered by register index: 129 at index 3 is CEMReg, 143 at
    // index 5 is DetectorReg.
    const QList<int> sums = {16383, 51199, 15, 129, 127, 143, 224, 31, 33263, 63};
    for (int i = 0; i < sums.size(); ++i)
        QCOMPARE(z20RegisterMask(i), sums.at(i));
}

// Runs with a QCoreApplication, so no display is needed. The class is declared in a .cpp file,
// which is why its moc output has to be included below.
QTEST_GUILESS_MAIN(TestStatusEnums)
#include "tst_statusenums.moc"

/*
 * Holds a measuring run as a state machine: m_state starts at Idle, and the slots that receive
 * readings and voltages take part in moving it on. A run lasts over many slot calls, so its
 * voltage bounds, step width, sums and best result are kept in members, not in local variables.
 * The constants below set the limits of gain and voltage and the number of readings.
 */
#pragma once

#include "WaitCursor.h"

#include <QDialog>
#include <QMetaObject>

class DeviceProxy;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Tunes the electron multiplier: the ratio of one mass's ion current with
// the CEM on to the Faraday cup's is the gain. "Set Gain" searches the
// voltage of a target gain, "Set Voltage" measures the gain at a voltage;
// Save stores gain, voltage and mass in the instrument.
class CemTuningDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CemTuningDialog(DeviceProxy *proxy, QWidget *parent = nullptr);
    ~CemTuningDialog() override;

    // QDialog sends both Escape and the window's close button through reject(), so this override
    // sees those ways of leaving the dialog too.
    void reject() override;

public Q_SLOTS:
    void toggleSetOption();
    void runCalibration();
    void updateStateMachine();
    void updateCemVoltage(int value);
    void updateSingleMassIonCurrent(float value);
    void save();
    void onRgaDisconnected();

private:
    // The numbers have gaps (4, 5 and 11 are not used) and none is 0. m_state is a plain int, so
    // the compiler does not check what is assigned to it.
    enum State {
        Idle = 1,
        Abort = 2,
        Start = 3,
        SettleFc = 6,
        FcReading = 7,
        SetVoltage = 8,
        SettleCem = 9,
        SearchReading = 10,
        SetFinalVoltage = 12,
        SettleFinal = 13,
        FinalReading = 14,
        Done = 15
    };

    void setupForm();
    // The default 0 is no State value, so a call without an argument can be told from one that
    // names a state.
    void step(int newState = 0);
    void status(const QString &text);
    void read();
    void start();
    void endRun();
    void restoreControls();
    void setRunControlsEnabled(bool enabled);
    bool faradayCupReading();
    void searchStep();
    void tooLow(const QString &text);

    static constexpr int gainMin = 10;
    static constexpr int gainMax = 1000000;
    static constexpr int startVoltage = 1000;
    static constexpr int lowerSearchBound = 500;
    static constexpr int startStep = 200;
    static constexpr int minStep = 10;
    static constexpr qint64 maxCemSignal = 1000000000;
    static constexpr int fcReadings = 2;
    static constexpr int searchReadings = 1;
    static constexpr int settleReadings = 0;
    static constexpr int voltageLimit = 2490;

    DeviceProxy *m_proxy;
    QString m_startText;
    QString m_abortText;
    int m_savedNoiseFloor = 0;
    double m_savedScanRate = 0.0;
    int m_savedVoltage = 0;
    double m_reading = 0.0;
    double m_sum = 0.0;
    int m_count = 0;
    double m_fcAverage = 0.0;
    double m_cemAverage = 0.0;
    int m_mass = 0;
    int m_reportedVoltage = 0;
    int m_voltage = 0;
    int m_step = 0;
    int m_upper = 0;
    int m_lower = 0;
    int m_gain = 0;
    // m_bestGain and m_bestVoltage start at 0, so this flag tells whether they hold a result yet.
    bool m_hasBest = false;
    int m_bestGain = 0;
    int m_bestVoltage = 0;
    int m_state = Idle;
    bool m_saveAllowed = false;
    WaitCursor m_waitCursor;
    // Kept handles let one connection be cut without touching others between the same objects. A
    // default-made handle is invalid, and disconnecting it does nothing.
    QMetaObject::Connection m_readingConnection;
    QMetaObject::Connection m_voltageConnection;

    QRadioButton *m_setGainRadButton = nullptr;
    QRadioButton *m_setVoltageRadButton = nullptr;
    QLabel *m_gainLabel = nullptr;
    QSpinBox *m_gainBox = nullptr;
    QLabel *m_voltageLabel = nullptr;
    QSpinBox *m_voltageBox = nullptr;
    QSpinBox *m_referenceMassBox = nullptr;
    QPushButton *m_adjustButton = nullptr;
    QLabel *m_statusLabel = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
};

#pragma once

#include "core/AnalogInMap.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

class DeviceProxy;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

// Analog input type -> name: 0 "Voltage", 1 "Current".
const QMap<int, QString> &analogInputKindTexts();
// Analog input type -> unit: 0 "V", 1 "mA".
const QMap<int, QString> &analogInputUnitTexts();

// One analog input of a series Z20 RGA: its overpressure trigger (an
// instrument setting) and its measurement mapping (a program setting kept in
// the mapping it was given; without one the mapping is neither shown nor
// written).
class AnalogInput : public QWidget
{
    Q_OBJECT

public:
    AnalogInput(int type, DeviceProxy *proxy, AnalogInMap *map, QWidget *parent = nullptr);

    void loadSettings();
    void applySettings();

    int type() const { return m_type; }
    // The mapping is enabled and its input limits read as equal numbers: it
    // would map every reading to nothing sensible.
    bool hasEmptyInputRange() const;

    QGroupBox *overpressureGroup() const { return m_overpressureGroup; }
    QDoubleSpinBox *thresholdSpinBox() const { return m_threshold; }
    QLabel *mappedThresholdLabel() const { return m_mappedThreshold; }
    QGroupBox *mappingGroup() const { return m_mappingGroup; }
    QLineEdit *inputMinEdit() const { return m_inputMin; }
    QLineEdit *inputMaxEdit() const { return m_inputMax; }
    QLineEdit *maptoMinEdit() const { return m_maptoMin; }
    QLineEdit *maptoMaxEdit() const { return m_maptoMax; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *unitEdit() const { return m_unit; }
    QRadioButton *linearButton() const { return m_linear; }
    QRadioButton *logarithmicButton() const { return m_logarithmic; }

public Q_SLOTS:
    void validateDoubleInput();
    void showOverpressureMappingValue();

private:
    void buildOverpressureGroup();
    void buildMappingGroup();
    void showMapping();

    int m_type;
    DeviceProxy *m_proxy;
    QPointer<AnalogInMap> m_map;
    double m_inputLow = 0.0;
    double m_inputHigh = 0.0;
    QGroupBox *m_overpressureGroup = nullptr;
    QDoubleSpinBox *m_threshold = nullptr;
    QLabel *m_mappedThreshold = nullptr;
    QGroupBox *m_mappingGroup = nullptr;
    QLineEdit *m_inputMin = nullptr;
    QLineEdit *m_inputMax = nullptr;
    QLineEdit *m_maptoMin = nullptr;
    QLineEdit *m_maptoMax = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_unit = nullptr;
    QRadioButton *m_linear = nullptr;
    QRadioButton *m_logarithmic = nullptr;
};

// The "&Analog Input" page of the I/O setup dialog: the current-loop supply
// voltage and one tab per analog input.
class AnalogInSetup : public QWidget
{
    Q_OBJECT

public:
    AnalogInSetup(DeviceProxy *proxy, AnalogInMap *voltageMap, AnalogInMap *currentMap,
                  QWidget *parent = nullptr);

    void loadSettings();
    void applySettings();

    // The type of the first input whose enabled mapping has equal input
    // limits, with the message that names it; -1 when there is none.
    int invalidMappingInput(QString *message = nullptr) const;
    void showInput(int type);

    QDoubleSpinBox *loopVoltageSpinBox() const { return m_loopVoltage; }
    AnalogInput *voltageInput() const { return m_voltageInput; }
    AnalogInput *currentInput() const { return m_currentInput; }

private:
    DeviceProxy *m_proxy;
    QDoubleSpinBox *m_loopVoltage = nullptr;
    QTabWidget *m_tabs = nullptr;
    AnalogInput *m_voltageInput = nullptr;
    AnalogInput *m_currentInput = nullptr;
};

#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QWidget>

class DeviceProxy;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QWidget;

// One analog output of a series Z20 RGA (type 0 voltage, 1 current): off,
// held at a value set by hand, or driven by a measurement the instrument maps
// onto the output's range. Pressure measurements travel as ion currents in
// units of 1e-16 A and are shown in the preferred pressure unit.
class AnalogOutput : public QWidget
{
    Q_OBJECT

public:
    AnalogOutput(int type, DeviceProxy *proxy, QWidget *parent = nullptr);

    void loadSettings();
    void applySettings();

    void requestManual();
    void requestLimits();
    void requestSelection(int selection);

    int type() const { return m_type; }
    // The selection code of a measurement name; -2 for none.
    int selectionOf(const QString &name) const;

    QRadioButton *disableButton() const { return m_disable; }
    QRadioButton *manualButton() const { return m_manual; }
    QRadioButton *mapButton() const { return m_map; }
    QGroupBox *manualGroup() const { return m_manualGroup; }
    QGroupBox *measurementGroup() const { return m_measurementGroup; }
    QDoubleSpinBox *manualSpinBox() const { return m_manualValue; }
    QComboBox *measurementCombo() const { return m_measurement; }
    QWidget *massBox() const { return m_massBox; }
    QSpinBox *massSpinBox() const { return m_mass; }
    QLabel *limitsCaption() const { return m_limitsCaption; }
    QLineEdit *monitoredMinEdit() const { return m_monitoredMin; }
    QLineEdit *monitoredMaxEdit() const { return m_monitoredMax; }
    QLineEdit *outputMinEdit() const { return m_outputMin; }
    QLineEdit *outputMaxEdit() const { return m_outputMax; }
    QRadioButton *linearButton() const { return m_linear; }
    QRadioButton *logarithmicButton() const { return m_logarithmic; }

public Q_SLOTS:
    void validateDoubleInput();
    void toggleOutputOption(bool checked);
    void onMeasSelectionChanged(QString text);
    void onAnalogOutManualAvail(double value);
    void onAnalogOutMinAvail(double value);
    void onAnalogOutMaxAvail(double value);
    void onAnalogOutSelMinAvail(double value);
    void onAnalogOutSelMaxAvail(double value);
    void onAnalogOutSelLogAvail(int value);
    void onAnalogOutMassAvail(int mass);

private:
    void buildOptionFrame();
    void buildManualGroup();
    void buildMeasurementGroup();
    void connectAnswers();
    // The stored manual value, or a query for it.
    void showManualValue();
    bool isPressureSelection(int selection) const;
    int currentSelection() const;

    int m_type;
    DeviceProxy *m_proxy;
    QPair<double, double> m_outputLimits;
    // Selection code -> name and unit.
    QMap<int, QPair<QString, QString>> m_measurements;
    int m_pressureUnit = 0;
    double m_toDisplay = 1.0;
    double m_toInstrument = 1.0;

    QRadioButton *m_disable = nullptr;
    QRadioButton *m_manual = nullptr;
    QRadioButton *m_map = nullptr;
    QGroupBox *m_manualGroup = nullptr;
    QDoubleSpinBox *m_manualValue = nullptr;
    QGroupBox *m_measurementGroup = nullptr;
    QComboBox *m_measurement = nullptr;
    QWidget *m_massBox = nullptr;
    QSpinBox *m_mass = nullptr;
    QLabel *m_limitsCaption = nullptr;
    QLineEdit *m_monitoredMin = nullptr;
    QLineEdit *m_monitoredMax = nullptr;
    QLineEdit *m_outputMin = nullptr;
    QLineEdit *m_outputMax = nullptr;
    QRadioButton *m_linear = nullptr;
    QRadioButton *m_logarithmic = nullptr;
};

// The "&Analog Output" page of the I/O setup dialog: one tab per output.
class AnalogOutSetup : public QWidget
{
    Q_OBJECT

public:
    explicit AnalogOutSetup(DeviceProxy *proxy, QWidget *parent = nullptr);

    void loadSettings();
    void applySettings();

    AnalogOutput *voltageOutput() const { return m_voltageOutput; }
    AnalogOutput *currentOutput() const { return m_currentOutput; }

private:
    DeviceProxy *m_proxy;
    QTabWidget *m_tabs = nullptr;
    AnalogOutput *m_voltageOutput = nullptr;
    AnalogOutput *m_currentOutput = nullptr;
};

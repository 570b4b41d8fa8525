#pragma once

#include "foundation/NumberFieldCheck.h"
#include "scan/DeviceProxy.h"

#include <QGroupBox>
#include <QList>
#include <QMap>
#include <QString>

class NumberTextDelegate;
class QTableWidget;
class QTableWidgetItem;
class RgaZ20Params;

// The per-event record of a conditional digital output that the device
// facade writes: the event bit, whether it drives the output, its limits
// (limitNotSet when off), hysteresis, idle time and mass.
using ConditionalEventSetting = IoLimitSetting;

// "Conditional Output": the events that drive the GPIO output (kind 0) or
// the relay (kind 1), one table row each, with the limits, hysteresis and
// idle time of the events that have them. Loaded from the series Z20
// parameter set; nothing reaches the instrument before applySettings().
class DigitalConditionalOutput : public QGroupBox
{
    Q_OBJECT

public:
    enum Column { Col_Event, Col_Limits, Col_Hysteresis };
    Q_ENUM(Column)

    // Mass-reading limits show in the preferred pressure unit of the
    // program's preferences (Torr without them).
    DigitalConditionalOutput(int outputKind, DeviceProxy *proxy, QWidget *parent = nullptr);

    void loadSettings();
    void applySettings();

    QTableWidget *table() const { return m_table; }

public Q_SLOTS:
    void editCell(int row, int column);
    void validateChangedItem(QTableWidgetItem *item);

private:
    void buildTable();
    void keepTextBeforeEditing(QTableWidgetItem *item);
    // What the cell of an editable row takes: a hysteresis or an idle time.
    CellNumbers numbersOf(int row, int column) const;
    void loadLimits(int row, const RgaZ20Params *params, double toShown);
    int preferredUnit() const;
    QString limitUnitText(int event) const;
    // Factor from stored mass-reading values (1e-16 A) to the shown unit.
    double storedToShownFactor(const RgaZ20Params *params) const;
    void showLimits(int row, const QString &prefix, const QString &unit);
    ConditionalEventSetting settingOfRow(int row, const RgaZ20Params *params,
                                         double toStored) const;

    const int m_outputKind;
    DeviceProxy *m_proxy;
    QTableWidget *m_table = nullptr;
    NumberTextDelegate *m_numbers = nullptr;
    QMap<int, QString> m_eventCaptions;
    const QList<int> m_limitEvents {16, 32, 64, 128};
    const QList<int> m_hysteresisEvents {16, 32, 64};
    const int m_defaultMass = 28;
    QString m_textBeforeEditing;
};

#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class DeviceProxy;

// The "Auxiliary &Signals" page of the I/O setup dialog: per auxiliary
// signal whether a run queries it once per cycle. It edits the caller's
// option map (signal id -> 0 "Disabled", 1 "Enabled") only on apply. Rows,
// buttons and options meet by object names: the row is the frame named after
// the signal, a button is named signal name + option text.
class SignalReadSetup : public QWidget
{
    Q_OBJECT

public:
    SignalReadSetup(DeviceProxy *proxy, QMap<int, int> *queryOptions, QWidget *parent = nullptr);
    ~SignalReadSetup() override;

    void loadSettings();
    void applySettings();

    // The option whose button is checked; -1 for no checked button or a
    // signal without a row.
    int checkedOption(int ssId) const;
    // An option without a text counts as 0, "Disabled".
    void setOption(int ssId, int option);

    const QMap<int, QString> &signalNames() const { return m_signalNames; }

public Q_SLOTS:
    // Rows the model cannot deliver are disabled.
    void onRgaConnected(QString id);

private:
    void makeSignalRow(int ssId, const QString &name);

    DeviceProxy *m_proxy;
    QMap<int, int> *m_ssQueryOpts;
    QMap<int, QString> m_signalNames;
};

#pragma once

#include <QDialog>
#include <QList>

#include <functional>

class DeviceProxy;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

// The common working of the HYV heater settings dialogs: values cached by
// the facade are asked for once and read every 250 ms until all are known;
// OK sends only the values that differ from the ones read. OK and Restore
// Defaults stay disabled until every value has been read, so that start
// values the user never saw are never sent.
class HyvSettingsDialogBase : public QDialog
{
    Q_OBJECT

public:
    ~HyvSettingsDialogBase() override;

    // The value last read of each row, -1 while not known.
    QList<int> remembered() const;

public Q_SLOTS:
    void save();
    void setDefaults();
    void showNotes();

protected:
    // One edited value: its spin box, the cached reading and the setter.
    struct Row
    {
        QSpinBox *box = nullptr;
        std::function<int()> read;
        std::function<void(int)> send;
        int defaultValue = 0;
        int remembered = -1;
    };

    HyvSettingsDialogBase(DeviceProxy *proxy, const QString &note, QWidget *parent);

    // Adds a labelled spin box to the layout and a row for it.
    QSpinBox *addRow(QVBoxLayout *layout, const QString &label, int minimum, int maximum,
                     int startValue, int defaultValue, std::function<int()> read,
                     std::function<void(int)> send);
    // Adds the message label and the buttons, makes the connections and
    // starts reading; request asks the analyzer for the values.
    void finishForm(QVBoxLayout *layout, std::function<void()> request);

    DeviceProxy *m_proxy;

private:
    void loadParameters();

    QString m_note;
    QList<Row> m_rows;
    QLabel *m_message = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
    QPushButton *m_defaultsButton = nullptr;
    std::function<void()> m_request;
    bool m_requested = false;
};

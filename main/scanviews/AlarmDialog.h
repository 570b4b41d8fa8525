#pragma once

#include <QDialog>
#include <QList>

class QDoubleSpinBox;

// The alarm set-up of one mass: five thresholds, high-high, high, low,
// low-low and audible reference, -1 where not set. Written back into the
// caller's list only when accepted.
class AlarmDialog : public QDialog
{
    Q_OBJECT

public:
    AlarmDialog(int mass, const QString &name, QList<double> *thresholds, int mode,
                QWidget *parent = nullptr);

    QDoubleSpinBox *thresholdBox(int index) const { return boxes.value(index); }

public Q_SLOTS:
    void accept() override;

private:
    QList<double> *thresholds;
    QList<QDoubleSpinBox *> boxes;
};

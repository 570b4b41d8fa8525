/*
 * Edits a list of alarm thresholds in spin boxes: the constructor fills one box per label from the
 * caller's list, and accept() writes them back in the same order, so the list must outlive the
 * dialog.
 */
#include "AlarmDialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>

AlarmDialog::AlarmDialog(int mass, const QString &name, QList<double> *thresholds, int mode,
                         QWidget *parent)
    : QDialog(parent)
    , thresholds(thresholds)
{
    Q_UNUSED(mode)
    setWindowTitle(tr("Set up Alarms"));
    auto *layout = new QFormLayout(this);
    QString title = tr("Mass %L1").arg(mass);
    if (!name.isEmpty())
        title += QStringLiteral(" - %1").arg(name);
    layout->addRow(new QLabel(title, this));
    const QStringList labels {tr("High-High"), tr("High"), tr("Low"), tr("Low-Low"),
                              tr("Audible Reference")};
    for (int i = 0; i < labels.size(); ++i) {
        auto *box = new QDoubleSpinBox(this);
        // Set before the value, because the box rounds to its decimals: with the default two, 1e-9
        // would become 0.
        box->setDecimals(12);
        box->setRange(-1.0, 1e12);
        // A null or short list leaves the remaining boxes at -1.
        box->setValue(thresholds && i < thresholds->size() ? thresholds->at(i) : -1.0);
        boxes.append(box);
        layout->addRow(labels.at(i), box);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &AlarmDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AlarmDialog::reject);
    layout->addRow(buttons);
}

void AlarmDialog::accept()
{
    if (thresholds) {
        // The list is rebuilt rather than patched, so a shorter one comes back with five entries.
        thresholds->clear();
        for (QDoubleSpinBox *box : std::as_const(boxes))
            thresholds->append(box->value());
    }
    QDialog::accept();
}

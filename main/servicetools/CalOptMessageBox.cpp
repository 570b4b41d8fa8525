/*
 * Builds the question box shown before a tuning, whose two buttons end it with the dialog codes
 * for accepted or rejected, while the wish to calibrate the detector is read separately from the
 * check box.
 */
#include "CalOptMessageBox.h"

#include <QCheckBox>
#include <QPushButton>

CalOptMessageBox::CalOptMessageBox(const QString &title, QWidget *parent)
    : QMessageBox(parent)
{
    setObjectName(QStringLiteral("CalOptMessageBox"));
    setWindowTitle(title);
    setText(tr("The dectector should be calibrated before this procedure. If this has not been "
               "done recently, it is highly recommended."));
    setIcon(QMessageBox::Question);
    QPushButton *proceed = addButton(tr("Continue"), QMessageBox::AcceptRole);
    QPushButton *cancel = addButton(QMessageBox::Cancel);
    auto *check = new QCheckBox(tr("Calibrate Detector"), this);
    check->setChecked(true);
    // The message box takes ownership of the check box and shows it under the text.
    setCheckBox(check);
    // The message box's own result is the button; the dialog codes are what callers read.
    connect(proceed, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

#pragma once

#include "CustomScaleSettings.h"

#include <QDialog>

#include <memory>

class QLineEdit;

namespace Ui {
class CustomScaleDialog;
}

// The modal dialog in which the user types the bounds of a custom scale,
// prefilled with the plot's current bounds; it checks them before it closes.
// The right-axis bounds (smallest positive double, largest double) mean the
// plot shows no right axis: the group is disabled. Library-internal.
class CustomScaleDialog : public QDialog
{
    Q_OBJECT

public:
    CustomScaleDialog(CustomScale::XScaleType type, double xLower, double xUpper, double yLower,
                      double yUpper, double yRightLower, double yRightUpper,
                      QWidget *parent = nullptr);
    ~CustomScaleDialog() override;

    // Read after acceptance, when every text converts.
    double xLower() const;
    double xUpper() const;
    double yLower() const;
    double yUpper() const;
    double yRightLower() const;
    double yRightUpper() const;

private Q_SLOTS:
    void on_okButton_clicked();
    void on_cancelButton_clicked();

private:
    double xValue(const QLineEdit *edit) const;
    static double yValue(const QLineEdit *edit);

    std::unique_ptr<Ui::CustomScaleDialog> m_ui;
    CustomScale::XScaleType m_type;
};

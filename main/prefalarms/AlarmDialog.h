#pragma once

#include "AlarmRules.h"

#include <QDialog>
#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;

// The alarm set-up of one mass: high-high, high, low, low-low and, for a
// leak test (scan mode 4), the reference of the audible tone. The caller's
// list is replaced only when OK finds every field valid and the thresholds
// descending.
class AlarmDialog : public QDialog
{
    Q_OBJECT

public:
    // unit: the pressure unit the thresholds are in, the one the values
    // they are compared with are in; -1 for the preferred unit.
    AlarmDialog(int mass, const QString &gasName, AlarmThresholds *thresholds, int scanMode,
                QWidget *parent = nullptr, int unit = -1);
    ~AlarmDialog() override;

    // Opens the dialog for a mass of a mass-table view configuration and
    // stores an accepted list in the mass's row, adding a row when the mass
    // has none. True when accepted; nothing opens for another configuration.
    static bool editThresholds(WidgetViewCfg *viewCfg, int mass, const QString &gasName,
                               int scanMode, QWidget *parent, int unit = -1);

    // The edits in the order high-high, high, low, low-low, reference.
    QLineEdit *edit(int index) const;
    QLabel *label(const char *objectName) const;

public Q_SLOTS:
    void on_okButton_clicked();
    void on_cancelButton_clicked();

private:
    void buildForm();

    AlarmThresholds *m_thresholds;
    int m_scanMode;
    QList<QLineEdit *> m_allEdits;
    // The edits read and written: the reference only in scan mode 4.
    QList<QLineEdit *> m_edits;
};

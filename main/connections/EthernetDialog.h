#pragma once

#include <QDialog>
#include <QString>

class ConnectionManager;
class ConnectionTarget;
class QLabel;
class QLineEdit;
class QPushButton;

// The Ethernet details of one connection: the instrument's address and the
// login its command server asks for. The caller writes the accepted values
// into its record.
class EthernetDialog : public QDialog
{
    Q_OBJECT

public:
    EthernetDialog(ConnectionManager *manager, ConnectionTarget *record, int editMode,
                   QWidget *parent = nullptr);
    ~EthernetDialog() override;

    QString ipAddress() const;
    QString port() const;
    QString userName() const;
    QString password() const;
    QString originalTarget() const { return m_originalTarget; }

public Q_SLOTS:
    void on_okBtn_clicked();
    void on_cancelBtn_clicked();

private:
    void setupForm();

    ConnectionManager *m_manager = nullptr;
    ConnectionTarget *m_record = nullptr;
    int m_editMode = 0;
    QString m_originalTarget;

    QLineEdit *m_ipEdit = nullptr;
    QLineEdit *m_portEdit = nullptr;
    QLineEdit *m_deviceNameEdit = nullptr;
    QLineEdit *m_userEdit = nullptr;
    QLineEdit *m_pwdEdit = nullptr;
    QPushButton *m_okBtn = nullptr;
    QPushButton *m_cancelBtn = nullptr;
};

#pragma once

#include <QDialog>
#include <QMap>
#include <QString>

class QDialogButtonBox;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;

// "New Common Gas": one mass and a name for the common gases editor. It
// checks nothing itself.
class GasInputDialog : public QDialog
{
    Q_OBJECT

public:
    explicit GasInputDialog(QWidget *parent = nullptr);

    // Closes the dialog unless a number field holds a text it took for no
    // number; the box that refuses it names the field.
    void accept() override;

    int mass() const;
    QString name() const;

private:
    QSpinBox *m_massSpinBox = nullptr;
    QLineEdit *m_nameLineEdit = nullptr;
};

// Edits a copy of the common gases, mass to name: the caller takes gases()
// only after the dialog was accepted. Masses are whole numbers of 1 to 999.
class CommonGasesEditor : public QDialog
{
    Q_OBJECT

public:
    enum Column { MassColumn = 0, NameColumn = 1 };

    CommonGasesEditor(const QMap<double, QString> &gases, QWidget *parent = nullptr);

    // The nine gases the program starts with and Restore Defaults brings back.
    static const QMap<double, QString> &defaultGases();

    const QMap<double, QString> &gases() const { return m_gases; }
    QTableWidget *table() const { return m_table; }

    // Cancel and the window's close drop a mass still being typed.
    void reject() override;

public Q_SLOTS:
    void addGas();
    void removeGases();
    void restoreDefaults();
    void applyAndAccept();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fillTable(const QMap<double, QString> &gases);
    void setRow(int row, const QString &massText, const QString &name);
    void rememberText(QTableWidgetItem *item);
    void onItemChanged(QTableWidgetItem *item);

    QMap<double, QString> m_gases;
    QString m_rememberedText;
    QTableWidget *m_table = nullptr;
    QToolButton *m_addButton = nullptr;
    QToolButton *m_removeButton = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};

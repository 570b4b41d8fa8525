#pragma once

#include <QDialog>
#include <QList>
#include <QMap>
#include <QStringList>

class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;
struct UdsExprVar;

// Defines or edits one user-defined signal: name, unit, expression and the
// table of the expression's variables. Changes no definition itself: the
// caller reads the fields back after OK.
class UdsConfigDialog : public QDialog
{
    Q_OBJECT

public:
    // Item data roles of the variable table's filled rows.
    enum Role {
        VarNameRole = Qt::UserRole + 100,
        VarTypeRole,
        LinkedIdRole,
        LinkedNameRole,
        ConstValueRole
    };

    // signalMap: linked signal id to display name; otherNames: the names
    // the signal must not take.
    UdsConfigDialog(const QMap<int, QString> &signalMap, const QStringList &otherNames,
                    QWidget *parent = nullptr);

    QString name() const;
    QString unit() const;
    QString mathExpr() const;
    // New records; the caller owns them.
    QList<UdsExprVar *> exprVars() const;
    void setName(const QString &name);
    void setUnit(const QString &unit);
    void setMathExpr(const QString &expr);
    void setExprVars(const QList<UdsExprVar *> &vars);

    void setVarRow(int row, const UdsExprVar &var);
    int firstFreeRow();
    QTableWidget *variableTable() const { return m_variableTable; }

public Q_SLOTS:
    void accept() override;
    void addVar();
    void duplicateVar();
    void editVar();
    void removeVar();
    void onVarTableDoubleClicked(int row, int column);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isRowFilled(int row) const;
    bool readRow(int row, UdsExprVar &var) const;

    QMap<int, QString> m_signals;
    QStringList m_otherNames;

    QGroupBox *m_attributesGroupBox;
    QLabel *m_sigNameLabel;
    QLineEdit *m_sigNameEdit;
    QLabel *m_sigUnitLabel;
    QLineEdit *m_sigUnitEdit;
    QGroupBox *m_definitionGroupBox;
    QLabel *m_defDescriptionLabel;
    QTableWidget *m_variableTable;
    QToolButton *m_addVarButton;
    QToolButton *m_duplicateVarButton;
    QToolButton *m_editVarButton;
    QToolButton *m_removeVarButton;
    QLabel *m_label;
    QLabel *m_sigValueLabel;
    QLineEdit *m_mathExprEdit;
    QDialogButtonBox *m_buttonBox;
};

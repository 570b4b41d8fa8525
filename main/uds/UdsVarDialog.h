#pragma once

#include <QDialog>
#include <QHash>
#include <QMap>
#include <QMessageBox>
#include <QStringList>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

// A message box of the signal editors: window-modal over the editor, which
// stays open, with the text shown as typed (expressions hold "<" and quotes).
void udsMessage(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                const QString &text);

// Names one variable of a signal's expression and says what it holds: a
// signal of the current run, chosen in two levels (step, then its signal),
// or a constant.
class UdsVarDialog : public QDialog
{
    Q_OBJECT

public:
    // The id that stands for the constant choice.
    static constexpr int constantMarker = 0;

    // The map of linked signal id to display name must outlive the dialog.
    UdsVarDialog(const QMap<int, QString> *signalMap, QWidget *parent = nullptr);

    void setVarName(const QString &name);
    void setConstValue(double value);
    void selectLinkedId(int id);
    QString varName() const;
    int selectedId() const;
    QString linkedName() const;
    double constValue() const;

    static QString constantText() { return tr("<Constant>"); }
    static QString selectText() { return tr("<Select a signal>"); }

public Q_SLOTS:
    void accept() override;
    void onTier1SelectionChanged(const QString &text);

private:
    void buildLevels();
    void fillTier1();

    const QMap<int, QString> *m_signals;
    QMap<int, QString> m_tier1;
    QMap<int, QString> m_tier2;
    QHash<QString, QStringList> m_levels;

    QLabel *m_descriptionLabel;
    QLabel *m_varNameLabel;
    QLineEdit *m_varNameEdit;
    QLabel *m_associationLabel;
    QComboBox *m_sourcesComboBox;
    QComboBox *m_sigsComboBox;
    QLabel *m_constantLabel;
    QLineEdit *m_constantEdit;
    QDialogButtonBox *m_buttonBox;
};

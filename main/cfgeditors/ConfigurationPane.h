#pragma once

#include <QFrame>
#include <QString>

class BaseCfgUi;
class ConfigurationManager;
class QAction;

// The frame of one step in the run accordion: the step's mode, the editor of
// that mode and the buttons acting on the whole step. Changes of the list of
// steps go to the accordion as requests; the step itself is looked up afresh
// in the configuration manager by index whenever it is needed.
class ConfigurationPane : public QFrame
{
    Q_OBJECT

public:
    ConfigurationPane(int index, ConfigurationManager *cfgManager, QWidget *parent);
    ~ConfigurationPane() override;

    int index() const { return m_index; }
    // Also offers the shift buttons by the step's place in the list.
    void setIndex(int index);
    BaseCfgUi *editor() const { return m_editor; }
    QAction *addNewAction() const { return m_addNewAction; }
    QAction *duplicateAction() const { return m_duplicateAction; }

Q_SIGNALS:
    void titleChanged(int index, QString title);
    void addNewRequested();
    void duplicateRequested();
    void removeRequested();
    void shiftUpRequested();
    void shiftDownRequested();

public Q_SLOTS:
    void onModeChanged(const QString &text);
    void onDisableButtonToggled(bool on);
    void onApplyButtonClicked();
    void onAddButtonClicked();
    void setDisableButtonChecked(bool disabled);

private:
    struct Form;

    void createEditor(int mode);
    void revealOptions(QWidget *button, QWidget *options);
    QString titleText(const QString &modeText, bool disabled) const;

    Form *m_ui = nullptr;
    BaseCfgUi *m_editor = nullptr;
    ConfigurationManager *m_cfgManager = nullptr;
    int m_index = 0;
    QAction *m_addNewAction = nullptr;
    QAction *m_duplicateAction = nullptr;
};

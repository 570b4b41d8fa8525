#pragma once

#include "foundation/PrefRecords.h"

#include <QFrame>

class Preferences;
class QAbstractButton;
class QLineEdit;

namespace Ui {
class PrefAlarmPanel;
}

// The Alarms page: the annunciators' font, message and colour of each alarm
// level, and the audible alarm with its wave file.
class PrefAlarmPanel : public QFrame
{
    Q_OBJECT

public:
    PrefAlarmPanel(Preferences *prefs, QWidget *parent = nullptr);
    ~PrefAlarmPanel() override;

    void loadPreferences();
    void savePreferences();
    void restoreDefaults();

    bool eventFilter(QObject *watched, QEvent *event) override;

public Q_SLOTS:
    void onFontButtonClicked();
    void onHHColorButtonClicked();
    void onHColorButtonClicked();
    void onLColorButtonClicked();
    void onLLColorButtonClicked();
    void onWaveSelectClicked();

private:
    // The message edit and colour button of one alarm level.
    struct LevelControls
    {
        QLineEdit *message;
        QAbstractButton *color;
        Pref::AlarmLevel Pref::Alarms::*level;
    };
    QList<LevelControls> levels() const;

    Ui::PrefAlarmPanel *m_ui;
    Preferences *m_prefs;
    bool m_showFontSize = false;
};

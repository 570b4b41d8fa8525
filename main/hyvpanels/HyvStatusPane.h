#pragma once

#include "HyvBakeCountDownDialog.h"

#include <QFrame>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>

class ConfigurationManager;
class DeviceProxy;
class HyvOptInput;
class HyvParams;
class QGridLayout;
class QLabel;
class QMovie;
class QPushButton;
class QTextEdit;
class QTimer;

// The "HYV" tab: the analyzer's system mode, error and warning, the state of
// every component and option of its model family, a message board of state
// changes, and a control button per row that switches the component within
// the interlocks of the present state. It never polls: it follows the
// driver's state signals and reads its cached values.
class HyvStatusPane : public QFrame
{
    Q_OBJECT

public:
    // What a display rule shows for one value: the LED image and the state
    // text, possibly empty.
    struct Display
    {
        QString led;
        QString text;
    };

    // The components whose LEDs animate while they change state.
    enum Animation {
        SysModeAnimation,
        ErrorAnimation,
        WarningAnimation,
        SvAnimation,
        BvAnimation,
        BpAnimation,
        RpAnimation,
        TpAnimation,
        IgAnimation,
        HeaterAnimation,
        RgaAnimation,
        AnimationCount
    };

    HyvStatusPane(DeviceProxy *proxy, ConfigurationManager *configurations, QWidget *parent);
    ~HyvStatusPane() override;

    // Multiplies the warning display time and the bake count-down's polling.
    void setTimeScale(double scale);

    QMovie *animation(Animation which) const { return m_animations[which]; }
    QTimer *warningDisplayTimer() const { return m_warningTimer; }
    int errorClass() const { return m_errorClass; }
    HyvBakeCountDownDialog *bakeCountDown() const { return m_bakeCountDown; }

    static QString systemModeText(int mode);
    static bool isAnimatedState(Animation which, int state);
    static Display systemModeDisplay(int mode);
    static Display valveDisplay(int state);
    static Display pumpDisplay(int state);
    static Display rgaDisplay(int state);
    static Display ionGaugeDisplay(int state);
    static Display heaterDisplay(int state, int sampleLineTemp, int capillaryTemp);
    static Display inletChannelDisplay(int channel);
    static Display onOffDisplay(int state);
    static Display extCMDisplay(int torr);

    void refreshAll();
    void applyModelLayout(int family);
    void appendMessage(const QString &text);
    void stopErrorDisplay();
    void stopWarningDisplay();

public Q_SLOTS:
    void onHyvConnected();
    void onHyvDisconnected();
    void onHyvFullStatusReady();
    void onHyvError(int kind, const QString &text);
    void onSystemModeAvail(int mode);
    void onRgaStateAvail(int state);
    void onBpStateAvail(int state);
    void onRpStateAvail(int state);
    void onTpStateAvail(int state);
    void onSvStateAvail(int state);
    void onBvStateAvail(int state);
    void onVvStateAvail(int state);
    void onIgStateAvail(int state);
    void onHeaterStateAvail(int state);
    void onSystemModeChanged(int mode);
    void onRgaStateChanged(int state);
    void onBpStateChanged(int state);
    void onRpStateChanged(int state);
    void onTpStateChanged(int state);
    void onSvStateChanged(int state);
    void onBvStateChanged(int state);
    void onVvStateChanged(int state);
    void onAutoVvStateChanged(int state);
    void onAutoSvStateChanged(int state);
    void onIgStateChanged(int state);
    void onIgFilamentChanged(int filament);
    void onInletChannelChanged(int channel);
    void onHeaterStateChanged(int state);
    void onMsvSafetyInterlockStateChanged(int state);
    void onExtCMPressureLimitChanged(int torr);
    void onSysModePoweringAniFrameChanged();
    void onSysErrorAniFrameChanged();
    void onSysWarningAniFrameChanged();
    void onSvAniFrameChanged();
    void onBvAniFrameChanged();
    void onBpAniFrameChanged();
    void onRpAniFrameChanged();
    void onTpAniFrameChanged();
    void onIgAniFrameChanged();
    void onHeaterAniFrameChanged();
    void onRgaAniFrameChanged();
    void onSampleValveCtrlClicked();
    void onBypassValveCtrlClicked();
    void onBypassPumpCtrlClicked();
    void onRoughingPumpCtrlClicked();
    void onTurboPumpCtrlClicked();
    void onRgaCtrlClicked();
    void onIgCtrlClicked();
    void onMultiInletCtrlClicked();
    void onVentValveCtrlClicked();
    void onSampleHeaterCtrlClicked();
    void onMsvSafetyCtrlClicked();
    void onExternalCMCtrlClicked();
    void onWarningDisplayTimerTimeout();
    void showRemainingBakeTime();

private:
    struct Form;
    struct Row;

    void initStatusWidgets();
    void connectSignals();
    HyvParams *params() const;
    bool isShown(const QWidget *widget) const;
    void showRow(const Row &row, bool shown);
    // Puts LED and state text on a state button; parenthesized unless told.
    void setState(QPushButton *button, const Display &display, bool parenthesized = true);
    void setLed(QPushButton *button, const QString &led);
    // A component's reported state: its animation or its display.
    void reportState(Animation which, QPushButton *button, int state, const Display &display);
    // A frame of a component's animation while its state is still animated.
    void animateState(Animation which, QPushButton *button, int state, const Display &display);
    QPushButton *bypassValveButton() const;
    QPushButton *ionGaugeButton() const;
    QPushButton *heaterButton() const;
    Display heaterDisplayNow(int state) const;
    QString ionGaugeCaption(int filament) const;
    // Places a state button again, over two columns when its control is hidden.
    void placeState(QPushButton *button, QPushButton *control, int row, bool controlShown);
    void writeChange(const QString &message);
    void openBakeCountDown();
    // Runs the control dialog; false when it was cancelled.
    bool runControl(HyvOptInput &dialog);

    std::unique_ptr<Form> m_ui;
    DeviceProxy *m_proxy = nullptr;
    ConfigurationManager *m_configurations = nullptr;
    std::array<QMovie *, AnimationCount> m_animations {};
    QTimer *m_warningTimer = nullptr;
    int m_warningTicks = 0;
    int m_errorClass = 0;
    QPointer<HyvBakeCountDownDialog> m_bakeCountDown;
    double m_timeScale = 1.0;
};

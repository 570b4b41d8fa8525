#pragma once

#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

class Assistant;
class QEvent;
class QWidget;

// An empty object the main window creates beside the help mapper.
class ContextHelp : public QObject
{
    Q_OBJECT

public:
    explicit ContextHelp(QObject *parent = nullptr);
};

// Watches one widget for keyboard focus and F1 and reports its help topic.
class HelpEventFilter : public QObject
{
    Q_OBJECT

public:
    HelpEventFilter(Assistant *assistant, const QString &helpId, QWidget *widget);
    ~HelpEventFilter() override;

Q_SIGNALS:
    void helpIdFocusChanged(QString helpId);
    void helpIdKeyPressed(QString helpId);

public Q_SLOTS:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_previousFocusPolicy = 0;
    Assistant *m_assistant = nullptr;
    QString m_helpId;
    QPointer<QWidget> m_widget;
};

// Keeps the process-wide table of help topics and owns the help viewer: the
// topic follows the focus while the viewer is open, and help requests open
// the viewer on the focused window's topic.
class HelpMapper : public QObject
{
    Q_OBJECT

public:
    // The help collection's keywords; the key texts are what the viewer gets.
    enum class HelpId {
        GettingStared,
        RgaConnection,
        EthernetConnection,
        EthernetSetupTools,
        EthToolSetupIp,
        EthToolModLogins,
        EthToolTestConnection,
        RgaControlBar,
        ScanControl,
        ScanSeqSettings,
        SingleMassSettings,
        TriggerSettings,
        StatusPanel,
        IonizerSettings,
        CisIonizerSettings,
        DetectorCalibration,
        ElectronicsCalibration,
        PeakTuning,
        SensitivityTuning,
        CEMTuning,
        LeakRateTuning,
        Degas,
        ResetComms,
        AnalogPlot,
        HistogramPlot,
        PvstPlot,
        LeakTestPlot,
        DerivedPvstPlot,
        AnalysisPlot,
        CompvstPlot,
        PlotNavigation,
        PlotSettings,
        PlotCustomScale,
        MassTable,
        SSTable,
        Annunciator,
        LeakTestAlarm,
        AlarmSetup,
        Uds,
        CompositionAnalysis,
        GasLibrary,
        GasLibraryEditor,
        LibraryGasEditor,
        GasLibImportRgaData,
        CommonGasesEditor,
        IOSetup,
        SSQuerySetup,
        EventStatusSetup,
        ServiceLEDSetup,
        Terminal,
        Preferences,
        HyvConnection,
        HyvControlBar,
        HyvComponents,
        HyvBakeSettings,
        HyvHeaterSettings,
        HyvMeasTable,
        HyvPvstPlot,
        HyvTvstPlot,
        HyvPreferences,
    };
    Q_ENUM(HelpId)

    HelpMapper(QWidget *mainWindow, QObject *application);
    ~HelpMapper() override;

    // The topic's key text; empty for a value outside the enum.
    static QString helpKey(HelpId id);

    static void setHelpId(QObject *object, HelpId id);
    static void removeHelpId(QObject *object);
    // The topic registered for the object; empty when it has none.
    static QString helpIdOf(const QObject *object);

    static void installHelpEventFilter(QWidget *widget, HelpId id);
    static void showHelp(HelpId id);
    static void showContextHelp();

    static Assistant *assistant();

private:
    void onFocusChanged(QWidget *old, QWidget *now);

    struct Topic
    {
        QString key;
        // Drops the entry when the object dies, so that a new object at the
        // same address never inherits the topic.
        QMetaObject::Connection destroyedConnection;
    };

    static inline QWidget *s_mainWindow = nullptr;
    static inline Assistant *s_assistant = nullptr;
    static inline QMap<const QObject *, Topic> s_topics;
};

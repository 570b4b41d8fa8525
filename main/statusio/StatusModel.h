#pragma once

#include "core/SwEnums.h"
#include "scan/StepConfig.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QStandardItemModel>
#include <QStringList>

#include <functional>

class StatusManager;
class StatusState;

// The status tree: one row per fact (connection, run configuration,
// schedule, instrument parameters, auxiliary signals, open files), its name
// in column 0 and its value as text in column 1. Built once, then one branch
// rebuilt or single values updated as the status manager announces changes.
class StatusModel : public QStandardItemModel
{
    Q_OBJECT

public:
    StatusModel(StatusState *manager, QObject *parent);

    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The whole tree as text: two header lines, two empty lines, then each
    // top-level row with its descendants indented by four blanks per level,
    // followed by an empty line.
    QStringList textLines() const;

    // The first row labelled text at or below start, depth first; null for a
    // null start.
    static QStandardItem *findItem(QStandardItem *start, const QString &text);

public Q_SLOTS:
    void setConnectionData();
    void setConfigurationData();
    void setMassRangeConfigurationData(QStandardItem *parent, const MassRangeCfg *step);
    void setMultiMassConfigurationData(QStandardItem *parent, const MultiMassCfg *step);
    void setSingleMassConfigurationData(QStandardItem *parent, const SingleMassCfg *entry, ScanMode mode);
    void setControlConfigurationData(QStandardItem *parent, const ControlCfg *step);
    void setScheduleData();
    void setRgaParams();
    void setRgaParam(QByteArray cmd, QByteArray data);
    void setRgaParamSubGroup(SW::RgaCmdCategory category, QStandardItem *groupItem);
    void setHyvParams();
    void setHyvParam(QByteArray cmd, QByteArray data);
    void setHyvParamSubGroup(SW::HyvCmdCategory subGroup, QStandardItem *groupItem);
    void setSecondarySignals();
    void setSSQueryOptions(QStandardItem *groupItem);
    void updateSSQueryOptions();
    void appendAnalogInputSignals();
    void setAnalogInputOptions(int ssId, QStandardItem *groupItem);
    void updateAnalogInputOptions(SW::AnalogSig which);
    void updatePressureReductionOptions(bool enabled, double reductionFactor);
    void setRgaDataFileInfo(QString fileName);
    void setHyvTextDataFileInfo(QString fileName);

private:
    QStandardItem *addTopRow(const QString &text, const QString &icon);
    // Appends a label and a value item below parent; returns the label.
    static QStandardItem *appendFact(QStandardItem *parent, const QString &label,
                                     const QString &value, const QColor &color = QColor());
    static void setValue(QStandardItem *label, const QString &text, const QColor &color);
    static void appendBackgroundRows(QStandardItem *parent, const ScanCfg *step);
    static QStandardItem *appendGroup(QStandardItem *parent, const QString &text, int row = -1);
    static void clearRows(QStandardItem *item);
    // Each numbered group row below branch emptied (or made) and refilled;
    // a group left without rows goes.
    void rebuildGroups(QStandardItem *branch, int count, QString (*name)(int), bool insertAtNumber,
                       const std::function<void(int, QStandardItem *)> &fill);
    static void removeRowOf(QStandardItem *item);
    static void appendLines(QStringList &lines, const QStandardItem *item, int depth);

    // First row of each label below "RGA" and "HYV", for the single-value
    // updates; rebuilt lazily after any change of the tree's rows.
    QStandardItem *findBranchRow(QStandardItem *branch, const QString &label);
    void forgetBranchRows() { m_branchRowsValid = false; }

    QPointer<StatusState> m_manager;
    QHash<const QStandardItem *, QHash<QString, QStandardItem *>> m_branchRows;
    bool m_branchRowsValid = false;
    QStandardItem *m_connection = nullptr;
    QStandardItem *m_scanSettings = nullptr;
    QStandardItem *m_triggerSetup = nullptr;
    QStandardItem *m_hyv = nullptr;
    QStandardItem *m_rga = nullptr;
    QStandardItem *m_auxSignals = nullptr;
    QStandardItem *m_fileInfo = nullptr;
};

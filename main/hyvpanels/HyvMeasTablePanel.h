#pragma once

#include "core/SwEnums.h"

#include <QDateTime>
#include <QScrollArea>
#include <QStringList>

class HyvMeasData;
class Preferences;
class QAction;
class QLabel;
class QTableWidget;
class QTableWidgetItem;

// The measurement table beside the HYV trend plots: one row per measurement
// of the model family with the value of the shown sample (the newest while
// reading), under a heading with the sample's time. A row's check box adds or
// removes the measurement's curve; only the mouse changes it.
class HyvMeasTablePanel : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int MeasIdRole = Qt::UserRole + 200;
    static constexpr int ValueRole = Qt::UserRole + 201;

    HyvMeasTablePanel(HyvMeasData *history, Preferences *preferences, QWidget *parent = nullptr);
    ~HyvMeasTablePanel() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    // Wide enough for the names and the values shown, so that the splitter
    // beside the plots never cuts them.
    QSize minimumSizeHint() const override;

    int modelFamily() const { return m_modelFamily; }
    void setModelFamily(int family) { m_modelFamily = family; }
    int displayedIndex() const { return m_displayedIndex; }
    int timeFormat() const { return m_timeFormat; }

    void resetRows(bool rebuild);
    void showLatest();
    // Only plottable ids; tells the dock through itemChecked / itemUnchecked.
    void setMeasItemChecked(int measId, bool checked);
    // Copy and export lines; empty without an analyzer's samples.
    QStringList textLines() const;

    QTableWidget *table() const { return m_table; }
    QLabel *heading() const { return m_heading; }
    QAction *copyAction() const { return m_copyAct; }
    QAction *exportAction() const { return m_exportAct; }

Q_SIGNALS:
    void resized();
    void itemChecked(int measId);
    void itemUnchecked(int measId);

public Q_SLOTS:
    void setTimeFormat(int format);
    void updateDataAt(int dataIndex);
    void onItemClicked(QTableWidgetItem *item);
    void onPressureUnitChanged(PressureUnit oldUnit, PressureUnit newUnit);
    void copyToClipboard();
    void exportToFile();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildRows();
    QString unitText(int measId) const;
    // Negative seconds show the last time again.
    QString timeText(double seconds);
    void showValue(int row, double value);
    void fitColumnsToTexts();

    HyvMeasData *m_history = nullptr;
    Preferences *m_preferences = nullptr;
    int m_modelFamily = 10;
    int m_displayedIndex = -1;
    int m_timeFormat = 1;
    QDateTime m_localStartTime;
    QString m_timePrefix;
    QLabel *m_heading = nullptr;
    QTableWidget *m_table = nullptr;
    QAction *m_copyAct = nullptr;
    QAction *m_exportAct = nullptr;

    static inline double s_lastTime = 0.0;
};

#pragma once

#include "scanviews/BaseNavPanel.h"

class Preferences;
class QAction;
class QMenu;
class UdsDataManager;
class UdsGroupData;

// The navigation bar of a user-defined-signal dock: counts the cycles of one
// signal group; the dock moves its selection on the signals.
class UdsPlotToolBar : public BaseNavPanel
{
    Q_OBJECT

public:
    UdsPlotToolBar(UdsDataManager *manager, UdsGroupData *group, Preferences *preferences,
                   QWidget *parent = nullptr);

    void setLogScaleChecked(bool on);
    void setMarkerLabelChecked(bool on);

    const PlotScaleTools &scaleTools() const { return tools; }
    QAction *editCustomScaleAction() const { return editScaleAction; }

Q_SIGNALS:
    void fullScaleRequested();
    void logScaleRequested(bool on);
    void showMarkerLabelRequested(bool on);
    void editCustomScaleRequested();
    void loadCustomScaleRequested(QMenu &menu);

public Q_SLOTS:
    void reset() override;
    void refreshNavigation() override;
    void jumpTo() override;
    void onLeftClicked() override;
    void onRightClicked() override;
    void attachCustomScaleContextMenu();

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool isRunning() const;
    // The skip count, raised to 1 (and written back) when 0 or less; 0 when
    // the arrows may not move.
    int arrowSkip();

    UdsDataManager *udsDataManager = nullptr;
    UdsGroupData *groupData = nullptr;
    Preferences *preferences = nullptr;
    PlotScaleTools tools;
    QAction *editScaleAction = nullptr;
};

#pragma once

#include "scanviews/BaseNavPanel.h"

class HyvDataManager;
class HyvMeasData;
class QCheckBox;
class QToolButton;

// The navigation bar of the HYV trend plots: counts the samples of the
// measurement history; the dock moves its selection on the signals.
class HyvNavPanel : public BaseNavPanel
{
    Q_OBJECT

public:
    HyvNavPanel(HyvDataManager *manager, QWidget *parent = nullptr);

    // Whether an operation on one plot is repeated on the others.
    bool isSyncPlots() const;
    QCheckBox *syncCheckBox() const { return syncBox; }
    QToolButton *fullScaleTool() const { return fullScaleButton; }

Q_SIGNALS:
    void fullScaleRequested();

public Q_SLOTS:
    void reset() override;
    void refreshNavigation() override;
    void onSyncToggled(bool checked);

private:
    QToolButton *fullScaleButton = nullptr;
    QCheckBox *syncBox = nullptr;
    HyvDataManager *hyvDataManager = nullptr;
    HyvMeasData *measData = nullptr;
};

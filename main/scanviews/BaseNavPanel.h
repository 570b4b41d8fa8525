#pragma once

#include <QFrame>

#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QLayout;
class QLineEdit;
class QMenu;
class QToolButton;

// The thin bar above a plot that steps through the cycles of its data: a
// go-to field over the cycle count and two arrows that jump by the skip
// count. The plot's own tools sit on its left, given by the subclass.
class BaseNavPanel : public QFrame
{
    Q_OBJECT

public:
    explicit BaseNavPanel(QWidget *parent = nullptr);

    void setNavigationDisabled(bool disabled);
    void setCycleCount(int n);
    // 0 when the count label is not a number.
    int cycleCount() const;
    void setSkipCount(int n);
    // -1 when the skip field is not a number.
    int skipCount() const;
    void setToolsLayout(QLayout *layout);

    QWidget *tools() const { return toolsWidget; }
    QWidget *navigation() const { return navigationWidget; }
    QLineEdit *skipField() const { return skipEdit; }
    QLineEdit *gotoField() const { return gotoEdit; }
    QLabel *countText() const { return countLabel; }
    QToolButton *back() const { return backButton; }
    QToolButton *forwardTool() const { return forwardButton; }

Q_SIGNALS:
    void forward(int n);
    void backward(int n);
    void jumpedTo(int index);

public Q_SLOTS:
    virtual void reset();
    virtual void clearNavigation();
    virtual void refreshNavigation() { }
    virtual void moveBy(int n) { Q_UNUSED(n) }
    virtual void selectCycle(int index) { Q_UNUSED(index) }
    virtual void jumpTo();
    virtual void onLeftClicked();
    virtual void onRightClicked();
    void adjustLineEditWidth();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // False when the skip field holds a count typed with a group separator,
    // which a box then refuses; the field keeps it.
    bool skipTextAccepted();

    QWidget *toolsWidget = nullptr;
    QWidget *navigationWidget = nullptr;
    QLineEdit *skipEdit = nullptr;
    QLineEdit *gotoEdit = nullptr;
    QLabel *gotoLabel = nullptr;
    QLabel *countLabel = nullptr;
    QToolButton *backButton = nullptr;
    QToolButton *forwardButton = nullptr;
};

// The plot tools of the run, analysis, offline and user-signal bars: full
// scale, custom scale, log scale and marker labels.
struct PlotScaleTools
{
    // Builds the four tools as children of the panel and installs their row.
    void build(BaseNavPanel *panel);
    // Both boxes checked without a preference model; each set with its
    // signals blocked.
    void applyPreferences(const class Preferences *preferences);
    // Each sets its box with the box's signals blocked.
    void setLogScaleChecked(bool on);
    void setMarkerLabelChecked(bool on);
    // Log scale off, marker labels on, with the panel's signals blocked.
    void resetChecks(BaseNavPanel *panel);
    // The "Edit Scale..." action, a child of the panel.
    static QAction *makeEditScaleAction(BaseNavPanel *panel);
    // Pops a menu up at the centre of the custom-scale button, its first entry
    // the edit action; fill lets the plot add its saved scales first.
    void popUpCustomScaleMenu(BaseNavPanel *panel, QAction *editAction,
                              const std::function<void(QMenu &)> &fill) const;

    QToolButton *fullScaleButton = nullptr;
    QToolButton *customScaleButton = nullptr;
    QCheckBox *logScaleBox = nullptr;
    QCheckBox *markerLabelBox = nullptr;
};

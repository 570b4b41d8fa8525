/*
 * Gives the per-step docks their common window behaviour and their titles. A plain
 * hardware-control dock hides itself from the start and takes its title from the same function
 * that any holder of a step can call.
 */
#include "BaseDock.h"

#include "scan/StepData.h"

#include <QApplication>
#include <QCloseEvent>

BaseDock::BaseDock(QWidget *parent)
    : QDockWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    setAllowedAreas(Qt::RightDockWidgetArea);
    setWindowIcon(QApplication::windowIcon());
}

void BaseDock::setDocking()
{
    if (isFloating()) {
        setFloating(false);
        raise();
    } else {
        setFloating(true);
    }
}

void BaseDock::closeEvent(QCloseEvent *event)
{
    QDockWidget::closeEvent(event);
    Q_EMIT closed();
}

HwControlDock::HwControlDock(BaseStepData *step, QWidget *parent)
    : BaseDock(parent)
    , stepData(step)
{
    hide();
}

void HwControlDock::updateTitle()
{
    setWindowTitle(stepDockTitle(stepData));
}

QString stepDockTitle(const BaseStepData *step)
{
    if (!step)
        return QString();
    // Step indexes count from 0 and titles from 1, so index 0 reads "1 - " and the mode name.
    QString title = QStringLiteral("%L1 - %2").arg(step->stepIndex() + 1).arg(step->modeName());
    if (step->isDisabled())
        title += QObject::tr(" (Disabled)");
    return title;
}

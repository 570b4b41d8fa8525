/*
 * Builds a box for each enabled gas of a step and lays the boxes out in a scrollable grid whose
 * row count depends on the pane's proportions. Signals from the step carry scan selection, unit
 * and scaling changes to the boxes. A resize rearranges the grid and restarts a single-shot timer,
 * whose timeout reports the new size. m_boxes and m_grid must stay in step, since boxes are
 * deleted through the list while the grid holds their layout items.
 */
#include "AnnunciatorPane.h"

#include "AnnunciatorBox.h"

#include "foundation/HelpMapper.h"
#include "scan/StepConfig.h"
#include "scan/StepData.h"

#include <QDebug>
#include <QGridLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

AnnunciatorPane::AnnunciatorPane(BaseStepData *stepData, WidgetViewCfg *viewCfg, QWidget *parent)
    : QFrame(parent)
    , m_stepData(stepData)
    , m_viewCfg(viewCfg)
{
    setObjectName(QStringLiteral("AnnunciatorPane"));
    resize(400, 300);
    setFrameShape(QFrame::NoFrame);
    setWindowTitle(tr("Frame"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("scrollArea"));
    m_scrollArea->setWidgetResizable(true);
    m_container = new QWidget;
    m_container->setObjectName(QStringLiteral("scrollContainer"));
    m_container->setGeometry(0, 0, 386, 286);
    m_scrollArea->setWidget(m_container);
    layout->addWidget(m_scrollArea);

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(1500);
    m_grid = new QGridLayout(m_container);
    m_grid->setSpacing(12);
    // Needs the container and the grid created above, because it places the boxes in them and then
    // replaces the grid.
    buildBoxes();

    if (m_stepData) {
        connect(m_stepData, &BaseStepData::scanSelected, this, &AnnunciatorPane::onScanSelected);
        connect(m_stepData, &BaseStepData::dataUnitChanged, this, &AnnunciatorPane::updateData);
        connect(m_stepData, &BaseStepData::scalingFactorChanged, this,
                &AnnunciatorPane::onScalingFactorChanged);
    }
    connect(m_timer, &QTimer::timeout, this, &AnnunciatorPane::onTimeout);
    setFocusPolicy(Qt::StrongFocus);
    HelpMapper::setHelpId(this, HelpMapper::HelpId::Annunciator);
    HelpMapper::setHelpId(m_scrollArea, HelpMapper::HelpId::Annunciator);
}

AnnunciatorPane::~AnnunciatorPane()
{
    HelpMapper::removeHelpId(this);
    HelpMapper::removeHelpId(m_scrollArea);
    // A deleted widget leaves its parent, so the boxes are not deleted a second time with the
    // container.
    qDeleteAll(m_boxes);
}

void AnnunciatorPane::buildBoxes()
{
    auto *step = qobject_cast<PvstStepData *>(m_stepData);
    if (!m_stepData || m_stepData->dataMode() != 3 || !step) {
        qCritical() << "Incorrect mode" << (m_stepData ? m_stepData->modeName() : QString())
                    << "for Annunciator";
        return;
    }
    const MultiMassCfg *cfg = step->multiMassCfg();
    if (!cfg)
        return;
    int i = 0;
    for (const SingleMassCfg *gas : cfg->gases()) {
        if (gas->isDisabled())
            continue;
        // The index counts enabled gases, not configured ones. With gases A, B (disabled) and C, A
        // takes series 0 and C takes series 1.
        PvstSeries *series = step->massSeries(i);
        if (!series)
            break;
        auto *box = new AnnunciatorBox(series, m_viewCfg, this);
        box->setStepData(m_stepData);
        m_grid->addWidget(box, 0, i);
        m_boxes.append(box);
        ++i;
    }
    arrangeBoxes(size());
}

void AnnunciatorPane::rebuildBoxes()
{
    // Deleting a box also removes its item from the grid. The list must be cleared as well, since
    // buildBoxes() may return early and would leave dangling pointers in it.
    qDeleteAll(m_boxes);
    m_boxes.clear();
    buildBoxes();
}

int AnnunciatorPane::rowsFor(double w, double h)
{
    // The tests run from wide to tall and each relies on the earlier ones having failed. A pane of
    // 1000 by 200 gets 1 row, 400 by 300 gets 3, and 300 by 400 gets 4.
    if (w > 4 * h)
        return 1;
    if (h < 2 * w / 3)
        return 2;
    if (w > h)
        return 3;
    if (h < 1.5 * w)
        return 4;
    if (h < 2 * w)
        return 5;
    return 6;
}

void AnnunciatorPane::arrangeBoxes(QSize size)
{
    if (m_boxes.isEmpty())
        return;
    const int rows = rowsFor(size.width(), size.height());
    // Rounding up makes the row count an upper limit: 7 boxes in 3 rows need 3 columns, while 4
    // boxes in 3 rows take 2 columns and fill 2 rows. The check for no boxes keeps columns above
    // zero for the division below.
    const int columns = int(std::ceil(double(m_boxes.size()) / rows));
    // A fresh grid is used because QGridLayout does not give up rows and columns once it has them.
    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    int k = 0;
    while (m_grid->count() > 0) {
        QLayoutItem *item = m_grid->takeAt(0);
        grid->addItem(item, k / columns, k % columns);
        ++k;
    }
    // The old grid must go first, as a widget that still has a layout refuses another. It is empty
    // by now, so no box's item is lost with it.
    delete m_grid;
    m_grid = grid;
    m_container->setLayout(m_grid);
}

void AnnunciatorPane::updateData()
{
    if (m_resizing)
        return;
    for (AnnunciatorBox *box : std::as_const(m_boxes))
        box->updateData();
}

void AnnunciatorPane::onScanSelected(int scanIndex)
{
    for (AnnunciatorBox *box : std::as_const(m_boxes)) {
        box->setSelectedScanIndex(scanIndex);
        box->updateData();
    }
}

void AnnunciatorPane::onScalingFactorChanged(int mass, double scalingFactor)
{
    for (AnnunciatorBox *box : std::as_const(m_boxes)) {
        if (box->mass() == mass) {
            box->setScalingFactor(scalingFactor);
            box->updateData();
            return;
        }
    }
}

void AnnunciatorPane::onTimeout()
{
    if (!signalsBlocked())
        emit sizeChanged(size());
}

void AnnunciatorPane::applyAlarmPreferences(const Pref::Alarms &alarms)
{
    for (AnnunciatorBox *box : std::as_const(m_boxes))
        box->applyAlarmPreferences(alarms);
}

void AnnunciatorPane::blockSignalsAndTimer(bool block)
{
    blockSignals(block);
    // Blocking the pane's signals does not block the timer, which is an object of its own.
    // Unblocking does not restart it; the next resize does.
    if (block)
        m_timer->stop();
}

void AnnunciatorPane::resizeEvent(QResizeEvent *event)
{
    if (m_resizing) {
        QFrame::resizeEvent(event);
        return;
    }
    m_resizing = true;
    arrangeBoxes(event->size());
    QFrame::resizeEvent(event);
    if (signalsBlocked())
        m_timer->stop();
    else
        m_timer->start();
    m_resizing = false;
}

/*
 * Runs the ticked calibration procedures of an RGA one at a time from a dialog whose single button
 * both starts and stops the run. A click fills a queue with row numbers, and from then on a
 * single-shot timer drives runCalibration, which starts a procedure, sleeps for its run time, asks
 * for the result and polls until the reply is in. The reply arrives separately in
 * onEventStatusReplied, which writes the row's status and frees the way for the next row. The two
 * sides share m_inProgress, the row being run or -1, and m_awaiting, the number of requests not
 * yet answered.
 */
#include "MultiCalibration.h"

#include "foundation/HelpMapper.h"
#include "instrument/StatusEnums.h"
#include "scan/DeviceProxy.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMetaEnum>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int startDelayMs = 100;
constexpr int pollMs = 1000;
// One of these bits in the status value is enough to mark a procedure as failed.
constexpr int failMask = FW::RgaZ20::Invalid_Parameter | FW::RgaZ20::Command_Timeout
                         | FW::RgaZ20::Procedure_Fail;

QMetaEnum procedures()
{
    // The enum serves as the procedure list: its keys give the names, their order gives the rows
    // and procedure numbers, and their values give the run times in milliseconds.
    return QMetaEnum::fromType<FW::Calibration::ProcRunTime>();
}

} // namespace

MultiCalibration::MultiCalibration(DeviceProxy *proxy, QWidget *parent)
    : QDialog(parent)
    , m_calibrateText(tr("Calibrate"))
    , m_stopText(tr("Stop"))
    , m_cancelledText(tr("Cancelled"))
    , m_pendingText(tr("Pending"))
    , m_inProgressText(tr("In Progress..."))
    , m_completeText(tr("Complete"))
    , m_failedText(tr("Failed"))
    , m_proxy(proxy)
{
    setObjectName(QStringLiteral("MultiCalibration"));
    auto *label = new QLabel(
        tr("Select a calibration procedure and click \"%1\" to start.").arg(m_calibrateText), this);
    label->setWordWrap(true);
    label->setEnabled(false);

    m_table = new QTableWidget(this);
    m_table->setFrameShape(QFrame::StyledPanel);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setTabKeyNavigation(false);
    m_table->setColumnCount(3);
    m_table->setHorizontalHeaderLabels(
        {tr("#"), tr("Calibration Procedure"), tr("Status")});
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->verticalHeader()->setDefaultSectionSize(16);
    m_table->horizontalHeader()->setStretchLastSection(true);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, this);
    m_calButton = m_buttonBox->addButton(m_calibrateText, QDialogButtonBox::ApplyRole);
    m_calButton->setObjectName(QStringLiteral("calibrateButton"));

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(9);
    layout->addWidget(label);
    layout->addWidget(m_table);
    layout->addWidget(m_buttonBox);
    setWindowTitle(tr("Electronics Calibration"));
    setWindowIcon(QIcon(QStringLiteral(":images/electronics.png")));

    fillTable();

    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &MultiCalibration::runCalibration);
    connect(m_calButton, &QPushButton::clicked, this, &MultiCalibration::onCalButtonClicked);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(this, &QDialog::rejected, this, &MultiCalibration::onRejected);
    connect(m_proxy, &DeviceProxy::rgaDisconnected, this, &QDialog::reject);
    connect(m_proxy, &DeviceManager::rgaEventStatus, this, &MultiCalibration::onEventStatusReplied);

    // Closing is left to the event loop, so the rejection reaches a dialog that is fully
    // constructed.
    if (m_proxy->rgaSeries() != SW::RgaSeries_Z20)
        QTimer::singleShot(0, this, &QDialog::reject);
    HelpMapper::installHelpEventFilter(this, HelpMapper::HelpId::ElectronicsCalibration);
}

MultiCalibration::~MultiCalibration()
{
    HelpMapper::removeHelpId(this);
}

void MultiCalibration::fillTable()
{
    const QMetaEnum meta = procedures();
    m_table->setRowCount(meta.keyCount());
    for (int row = 0; row < meta.keyCount(); ++row) {
        auto *number = new QTableWidgetItem(QLocale().toString(row + 1));
        number->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        number->setFlags((number->flags() & ~Qt::ItemIsEditable) | Qt::ItemIsUserCheckable);
        number->setCheckState(Qt::Checked);
        m_table->setItem(row, Col_ProcNum, number);
        auto *name = new QTableWidgetItem(QString::fromLatin1(meta.key(row)).replace('_', ' '));
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        m_table->setItem(row, Col_ProcName, name);
        auto *state = new QTableWidgetItem;
        state->setFlags(state->flags() & ~Qt::ItemIsEditable);
        state->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        m_table->setItem(row, Col_Status, state);
    }
    // Stretching is off while the columns are measured, so that the last one gets its content
    // width first and only then takes up the rest.
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
    QTimer::singleShot(0, this, [this] {
        const int rows = m_table->rowCount();
        // Room for every row, one extra pixel per row and 120 for the other widgets: 5 rows of 20
        // pixels give 100 + 5 + 120 = 225.
        resize(m_table->width() + 100, rows * m_table->rowHeight(0) + rows + 120);
    });
}

void MultiCalibration::setTimeScale(double scale)
{
    m_timeScale = scale;
}

void MultiCalibration::startTimer(int ms)
{
    // Truncation could give 0, so the interval is at least 1 ms: 100 ms at a scale of 0.001 is
    // 0.1, cut to 0 and raised to 1.
    m_timer->start(std::max(1, int(ms * m_timeScale)));
}

void MultiCalibration::setStatus(int row, const QString &text)
{
    m_table->item(row, Col_Status)->setText(text);
}

QString MultiCalibration::status(int row) const
{
    return m_table->item(row, Col_Status)->text();
}

void MultiCalibration::setChecksEnabled(bool enabled)
{
    for (int row = 0; row < m_table->rowCount(); ++row) {
        QTableWidgetItem *item = m_table->item(row, Col_ProcNum);
        item->setFlags(enabled ? item->flags() | Qt::ItemIsEnabled
                               : item->flags() & ~Qt::ItemIsEnabled);
    }
}

void MultiCalibration::askResult()
{
    // Only the event status reply lowers m_awaiting again, so the two requests count as one.
    m_proxy->reqEventStatus(0);
    m_proxy->reqElectronEmissionCurrent();
    ++m_awaiting;
}

void MultiCalibration::onCalButtonClicked()
{
    // The button's text is the run state, so the Calibrate and Stop texts must differ in every
    // translation.
    if (m_calButton->text() == m_calibrateText) {
        qInfo() << "Calibration is initiated";
        m_waitCursor.set(true);
        m_calButton->setText(m_stopText);
        m_queue.clear();
        setChecksEnabled(false);
        for (int row = 0; row < m_table->rowCount(); ++row) {
            if (m_table->item(row, Col_ProcNum)->checkState() == Qt::Checked) {
                // With rows 0 and 2 ticked the queue is 0, 2, and procedures 1 and 3 will run.
                // With nothing ticked it stays empty, and the first timeout ends the run.
                m_queue << row;
                setStatus(row, m_pendingText);
            } else {
                setStatus(row, QString());
            }
        }
        m_inProgress = -1;
        startTimer(startDelayMs);
        return;
    }
    qInfo() << "Calibration is stopped";
    m_waitCursor.set(false);
    setChecksEnabled(true);
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (row == m_inProgress)
            setStatus(row, m_cancelledText);
        else if (status(row) == m_pendingText)
            setStatus(row, QString());
    }
    // The interrupted procedure's reply is still to come: take it here.
    if (m_inProgress >= 0 && m_awaiting == 0)
        askResult();
    // Cleared only after the loop and the request above, which still need the row. A reply that
    // comes later finds -1 and leaves the Cancelled text alone.
    m_inProgress = -1;
    m_queue.clear();
    m_timer->stop();
    m_calButton->setText(m_calibrateText);
}

void MultiCalibration::runCalibration()
{
    // An unanswered request holds everything back, including a new run started soon after a stop,
    // so that an old reply is not credited to a new procedure.
    if (m_awaiting > 0) {
        qInfo() << "Cal procedure" << m_inProgress + 1 << "is in progress. Check back later.";
        startTimer(pollMs);
        return;
    }
    // The run time is over but the result is not known yet; the row stays current until its reply
    // arrives.
    if (m_inProgress >= 0) {
        askResult();
        startTimer(pollMs);
        return;
    }
    if (m_queue.isEmpty()) {
        m_waitCursor.set(false);
        m_calButton->setText(m_calibrateText);
        setChecksEnabled(true);
        return;
    }
    const int row = m_queue.takeFirst();
    setStatus(row, m_inProgressText);
    startTimer(procedures().value(row));
    m_inProgress = row;
    m_proxy->runCalibrationProcedure(row + 1);
}

void MultiCalibration::onEventStatusReplied(int reg, int value)
{
    if (reg != 0)
        return;
    // Held at 0 in case register 0 is reported without a request from here.
    m_awaiting = std::max(0, m_awaiting - 1);
    if (m_inProgress >= 0)
        setStatus(m_inProgress, (value & failMask) ? m_failedText : m_completeText);
    // With the row released, the next timeout takes another one from the queue or ends the run.
    m_inProgress = -1;
}

void MultiCalibration::onRejected()
{
    m_waitCursor.set(false);
    if (m_calButton->text() == m_stopText)
        m_proxy->reqRgaStatus();
}

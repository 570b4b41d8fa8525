/*
 * Runs firmware jobs on a worker thread and keeps the dialog consistent while one is under way. A
 * button handler checks its inputs and gives a new job to startJob(), which locks the controls,
 * wires the job to the dialog and starts the thread. Progress, status and errors come back as
 * signals; the end of the job quits the thread, and onThreadFinished() reports the result and
 * unlocks the controls. The thread is reused from job to job, while a job object serves once and
 * is deleted when the thread finishes.
 */
#include "RgaFwUpdateDialog.h"

#include "foundation/Alert.h"
#include "foundation/Prompts.h"
#include "ui_RgaFwUpdateDialog.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QStandardPaths>
#include <QThread>

#include <exception>

namespace {
const QString FirmwareExtension = QStringLiteral("enb");

FwPortProvider &installedPortProvider()
{
    // One provider shared by the dialogs, created on first use. It starts without functions, which
    // portProvider() takes as a request for the system's ports.
    static FwPortProvider provider;
    return provider;
}

FwPortProvider portProvider()
{
    const FwPortProvider &provider = installedPortProvider();
    // One function is enough to make the installed provider count, so a provider with just one of
    // them is used as it is and not mixed with the system's.
    return provider.list || provider.open ? provider : systemSerialPorts();
}
} // namespace

void RgaFwUpdateDialog::setPortProvider(FwPortProvider provider)
{
    // Takes effect for dialogs created later; an open one keeps the copy it made in its
    // constructor.
    installedPortProvider() = std::move(provider);
}

RgaFwUpdateDialog::RgaFwUpdateDialog(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::RgaFwUpdateDialog>())
    , m_image(std::make_unique<FwImage>())
    , m_ports(portProvider())
    , m_thread(new QThread(this))
{
    m_ui->setupUi(this);
    m_ui->attentionLabel->setText(
        tr("Attention! RGA's USB port must be used for firmware update!"));

    QStringList names;
    // A provider may lack the list function; the port list is then empty.
    for (const FwPortInfo &port : m_ports.list ? m_ports.list() : QList<FwPortInfo>()) {
        qDebug() << "Port:" << port.portName << "Description:" << port.description
                 << "Manufacturer:" << port.manufacturer << "Serial_Number:" << port.serialNumber
                 << "System_Location:" << port.systemLocation;
        names << port.portName;
    }
    names.removeDuplicates();
    names.sort(Qt::CaseSensitive);
    m_ui->portComboBox->addItems(names);
    // No port is preselected, so the user has to choose one before checkPort() lets a job start.
    m_ui->portComboBox->setCurrentIndex(-1);

    m_ui->progressBar->setRange(0, 100);
    m_ui->progressBar->reset();
    m_ui->status->clear();
    m_ui->closeButton->setDefault(true);

    connect(m_ui->selectButton, &QPushButton::clicked, this, &RgaFwUpdateDialog::selectImage);
    connect(m_ui->programButton, &QPushButton::clicked, this, &RgaFwUpdateDialog::onProgram);
    connect(m_ui->verifyButton, &QPushButton::clicked, this, &RgaFwUpdateDialog::onVerify);
    connect(m_ui->resetButton, &QPushButton::clicked, this, &RgaFwUpdateDialog::onReset);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QWidget::close);
}

RgaFwUpdateDialog::~RgaFwUpdateDialog()
{
    // A running job ends first; it owns the port until then.
    m_thread->quit();
    // Blocks until the job's work() has returned, because the thread can't end in the middle of
    // it.
    m_thread->wait();
}

void RgaFwUpdateDialog::selectImage()
{
    const QString path = Prompts::getOpenFileName(
        this, tr("Select Firmware Image"),
        QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
        tr("Firmware Image Files (*.%1)").arg(FirmwareExtension));
    if (!path.isEmpty())
        m_ui->imgLineEdit->setText(path);
}

bool RgaFwUpdateDialog::loadImage()
{
    const QString path = m_ui->imgLineEdit->text();
    if (path.isEmpty()) {
        Prompts::messageBox(this, QMessageBox::Critical, tr("Error"),
                            tr("Please specify a firware image file."));
        return false;
    }
    try {
        // Replaced before loading, so that a failed load leaves an empty image and not the
        // previous one. The pointer stays non-null, which lets startJob() read it for a reset
        // without any image.
        m_image = std::make_unique<FwImage>();
        FwImageLoad load = loadFwImage(path);
        if (!load.error.isEmpty()) {
            Prompts::messageBox(this, QMessageBox::Critical, tr("Error"), load.error);
            return false;
        }
        *m_image = std::move(load.image);
    } catch (const std::exception &e) {
        Prompts::messageBox(this, QMessageBox::Critical, tr("Error"),
                            QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}

bool RgaFwUpdateDialog::checkPort()
{
    if (m_ui->portComboBox->currentText().isEmpty()) {
        Prompts::messageBox(this, QMessageBox::Critical, tr("Error"),
                            tr("Please specify a serial port."));
        return false;
    }
    return true;
}

void RgaFwUpdateDialog::onProgram()
{
    // The image is loaded anew on each click, so a file changed since the last run is picked up.
    // The port is checked after it, so the user sees one message at a time.
    if (!loadImage() || !checkPort())
        return;
    // The end address is padded to eight hex digits: 0x1ffff is shown as 0x0001ffff.
    const QString question
        = tr("Power and connection to the ECU must not be interrupted during the firmware update. "
             "Update interruption might leave the instrument in an inoperable condition.")
        + QStringLiteral("\n\n")
        + tr("Image: %1\nSize: %2 bytes, end address 0x%3\nSHA-256: %4")
              .arg(QDir::toNativeSeparators(m_ui->imgLineEdit->text()))
              .arg(m_image->size())
              .arg(m_image->end, 8, 16, QLatin1Char('0'))
              .arg(QString::fromLatin1(m_image->fileSha256));
    if (!Prompts::messageBox(this, QMessageBox::Warning, tr("Firmware Update"), question,
                             tr("Continue")))
        return;
    startJob(new ProgramFirmware, true);
}

void RgaFwUpdateDialog::onVerify()
{
    if (!loadImage() || !checkPort())
        return;
    startJob(new VerifyFirmware, true);
}

void RgaFwUpdateDialog::onReset()
{
    if (!checkPort())
        return;
    // A reset needs no image and doesn't count as flashing, so m_flashing doesn't hold the dialog
    // open for it.
    startJob(new ResetFirmware, false);
}

void RgaFwUpdateDialog::startJob(FwComm *job, bool flashing)
{
    // With the controls locked, no second job can be started from the buttons, and the image and
    // port stay as the job received them.
    setControlsEnabled(false);
    m_ui->progressBar->reset();
    m_flashing = flashing;

    m_job = job;
    // The job is set up while it still belongs to this thread; after moveToThread() its slots run
    // on the worker.
    job->setPortName(m_ui->portComboBox->currentText());
    job->setPortProvider(m_ports);
    job->setJob(m_image->start, m_image->body(), m_image->size(), m_image->header);
    job->moveToThread(m_thread);

    connect(job, &FwComm::finished, m_thread, &QThread::quit);
    connect(job, &FwComm::error, this, &RgaFwUpdateDialog::onError);
    connect(job, &FwComm::error, m_thread, &QThread::quit);
    connect(job, &FwComm::status, m_ui->status, &QLabel::setText);
    connect(job, &FwComm::progress, this, &RgaFwUpdateDialog::onProgress);
    connect(m_thread, &QThread::started, job, &FwComm::work);
    // Qt still handles deferred deletions when a thread finishes, so the job is freed there,
    // together with the connections made to it.
    connect(m_thread, &QThread::finished, job, &QObject::deleteLater);
    // This connection joins two objects that outlive the job. Without the unique flag, the second
    // job would add another one and its result would be reported twice.
    connect(m_thread, &QThread::finished, this, &RgaFwUpdateDialog::onThreadFinished,
            Qt::UniqueConnection);
    m_thread->start();
}

void RgaFwUpdateDialog::onProgress(int percent)
{
    m_ui->progressBar->setValue(percent);
}

void RgaFwUpdateDialog::onError(const QString &text)
{
    Alert::critical(this, tr("Error"), text);
    m_ui->progressBar->reset();
}

void RgaFwUpdateDialog::onThreadFinished()
{
    qDebug() << m_thread << "finished";
    m_flashing = false;
    // A full bar stands for success, and the status text is then shown as the result. Any other
    // value, such as that of a bar reset after an error, just clears the bar.
    if (m_ui->progressBar->value() == 100)
        Alert::information(this, tr("Result"), m_ui->status->text());
    else
        m_ui->progressBar->reset();
    setControlsEnabled(true);
}

void RgaFwUpdateDialog::closeEvent(QCloseEvent *event)
{
    // A program or verify job passes 0 and 100 between its phases, so a
    // running one holds the dialog open whatever its progress shows.
    const int value = m_ui->progressBar->value();
    // The range test covers a reset job, which doesn't set m_flashing: at 40 the close is refused,
    // at 0, 100 or on a reset bar it goes through.
    if (m_flashing || (value > 0 && value < 100)) {
        Prompts::messageBox(this, QMessageBox::Warning, tr("In Progress"),
                            tr("Firmware update is in progress. Please wait for it to "
                               "finish."));
        event->ignore();
        return;
    }
    // QDialog would route the close through reject(), which does nothing here.
    done(QDialog::Rejected);
    event->accept();
}

void RgaFwUpdateDialog::setControlsEnabled(bool enabled)
{
    const std::initializer_list<QWidget *> controls {
        m_ui->imgLineEdit,  m_ui->selectButton, m_ui->portComboBox, m_ui->programButton,
        m_ui->verifyButton, m_ui->resetButton,  m_ui->closeButton};
    for (QWidget *widget : controls)
        widget->setEnabled(enabled);
}

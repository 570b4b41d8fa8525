/*
 * Drives the firmware update dialog through its widgets against a scripted bootloader, and checks
 * what it asks, what it sends and when it may be closed. initTestCase() replaces the confirmation
 * box, the file dialog and the port provider once; the replacements read from and record into the
 * members of the test object, so a test steers the dialog by setting those members before it
 * clicks. init() gives every test a fresh script, default ports and an empty record. Confirmations
 * and refusals arrive synchronously in m_boxes, while the outcome of a job appears later as a
 * message box that is a child of the dialog, so tests wait for it.
 */
#include "common/BootloaderPeer.h"
#include "foundation/Prompts.h"
#include "servicetools/FwRga.h"
#include "servicetools/RgaFwUpdateDialog.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// One question or error as it was put to the user. The fields are copied out of the Confirmation,
// which the hook receives only by reference.
struct Box
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
    QString acceptText;
};

// A header and a 4097-byte body.
QByteArray imageFile()
{
    // Sixteen header bytes, which are not flashed: programAsks() expects the written data to start
    // at offset 16.
    QByteArray file("0123456789abcdef");
    // The body is 256 * 16 + 1 bytes long, so its last 16-byte unit holds a single byte and needs
    // 15 bytes of padding. Values run from 0 to 252, so no body byte can be mistaken for the 0xFF
    // padding, and the period of 253 makes a shifted or swapped block show up in a comparison.
    for (int i = 0; i < 4097; ++i)
        file.append(char(i % 253));
    return file;
}

} // namespace

class TestFwUpdateDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void form();
    void missingInputs_data();
    void missingInputs();
    void selectImage();
    void programAsks();
    void verifyAndRebootDoNotAsk();
    void closeAtProgress();
    void closeRefusedWhileFlashing();
    void failedJob();

private:
    // The name must be the object name of a push button in the dialog. findChild() gives null for
    // an unknown name, and the callers use the result at once.
    QPushButton *button(QDialog &dialog, const char *name)
    {
        return dialog.findChild<QPushButton *>(QLatin1String(name));
    }
    // The non-blocking boxes the dialog opened, by title.
    static QList<QMessageBox *> alerts(QDialog &dialog, const QString &title)
    {
        // The list is a snapshot taken by searching the children. A closed box still counts until
        // it has been destroyed, which is why callers poll after closing one.
        QList<QMessageBox *> found;
        for (QMessageBox *box : dialog.findChildren<QMessageBox *>())
            if (box->windowTitle() == title)
                found << box;
        return found;
    }
    void choose(QDialog &dialog, const QString &image, const QString &port)
    {
        dialog.findChild<QLineEdit *>(QStringLiteral("imgLineEdit"))->setText(image);
        auto *ports = dialog.findChild<QComboBox *>(QStringLiteral("portComboBox"));
        // findText() gives -1 for a port that is not in the list, and index -1 clears the
        // selection. An empty port name therefore means "no port chosen".
        ports->setCurrentIndex(ports->findText(port));
    }
    void waitIdle(QDialog &dialog)
    {
        // The close button is disabled while a job runs, so its return to enabled marks the end of
        // the job, whether it succeeded or failed.
        QTRY_VERIFY_WITH_TIMEOUT(button(dialog, "closeButton")->isEnabled(), 20000);
    }

    QTemporaryDir m_dir;
    QString m_image;
    // Devices hold a plain pointer to this script, so it may be replaced only between tests, when
    // the dialog of the previous test is gone.
    std::unique_ptr<BootloaderScript> m_script;
    QList<Box> m_boxes;
    // The answer the confirmation hook gives to every box; false stands for a refusal.
    bool m_accept = true;
    QString m_fileAnswer;
    QStringList m_fileDialog;
    // Read each time the provider is asked for its list, so a change counts for the next listing.
    QList<FwPortInfo> m_ports;
};

void TestFwUpdateDialog::initTestCase()
{
    m_image = m_dir.filePath(QStringLiteral("rga.enb"));
    QFile file(m_image);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(imageFile());
    // Closing flushes the data, so the dialogs read the complete image.
    file.close();

    // The hook answers without opening a window or running an event loop. A click that leads to a
    // question has thus been answered, and recorded, by the time click() returns.
    Prompts::setConfirmationBox([this](QWidget *, Prompts::Confirmation &box) {
        m_boxes.append({box.icon, box.title, box.text, box.acceptText});
        return m_accept;
    });
    Prompts::setOpenFileDialog(
        [this](QWidget *, const QString &caption, const QString &dir, const QString &filter) {
            m_fileDialog = {caption, dir, filter};
            return m_fileAnswer;
        });
    FwPortProvider ports;
    ports.list = [this] { return m_ports; };
    // Every open gets a new device on the current script. The port name is ignored, so the script
    // counts openings but does not tell which port was chosen.
    ports.open
        = [this](const QString &) -> QIODevice * { return new BootloaderDevice(m_script.get()); };
    RgaFwUpdateDialog::setPortProvider(ports);
}

void TestFwUpdateDialog::init()
{
    // A new script starts the opened and closed counts afresh, which the tests compare with exact
    // numbers.
    m_script = std::make_unique<BootloaderScript>();
    m_boxes.clear();
    m_accept = true;
    // COM3 comes twice and before COM10, so that form() can check both the removal of duplicates
    // and the order.
    m_ports = {{QStringLiteral("COM3"), QStringLiteral("USB serial"), {}, {}, {}},
               {QStringLiteral("COM10"), {}, {}, {}, {}},
               {QStringLiteral("COM3"), {}, {}, {}, {}}};
}

void TestFwUpdateDialog::form()
{
    RgaFwUpdateDialog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("RGA Firmware Update"));
    auto *ports = dialog.findChild<QComboBox *>(QStringLiteral("portComboBox"));
    // Three entries were supplied, but the repeated COM3 is shown once.
    QCOMPARE(ports->count(), 2);
    // The order is that of plain text, not of the port numbers: "COM10" precedes "COM3" because
    // '1' sorts before '3'.
    QCOMPARE(ports->itemText(0), QStringLiteral("COM10"));
    QCOMPARE(ports->itemText(1), QStringLiteral("COM3"));
    // No port is preselected, so the user has to choose one and the placeholder stays visible
    // until then.
    QCOMPARE(ports->currentIndex(), -1);
    QCOMPARE(ports->placeholderText(), QStringLiteral("Select"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("attentionLabel"))->text(),
             QStringLiteral("Attention! RGA's USB port must be used for firmware update!"));
    QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("attentionIcon"))->pixmap().isNull());
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("status"))->text().isEmpty());
    // Enter presses the default button, so it closes the dialog instead of starting a job.
    QVERIFY(button(dialog, "closeButton")->isDefault());

    // Escape goes to reject(), which leaves the dialog open.
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
}

// Nothing starts, and no port is opened, without a good image and a port.
void TestFwUpdateDialog::missingInputs_data()
{
    QTest::addColumn<QString>("image"); // "good": the test image
    QTest::addColumn<QString>("port");
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<QString>("message");
    QTest::newRow("program without image")
        << ""
        << "COM3" << QByteArray("programButton") << "Please specify a firware image file.";
    QTest::newRow("verify without image")
        << ""
        << "COM3" << QByteArray("verifyButton") << "Please specify a firware image file.";
    QTest::newRow("program without port")
        << "good"
        << "" << QByteArray("programButton") << "Please specify a serial port.";
    QTest::newRow("reboot without port")
        << ""
        << "" << QByteArray("resetButton") << "Please specify a serial port.";
    QTest::newRow("image missing")
        << "missing.enb"
        << "COM3" << QByteArray("programButton") << "Cannot open the firmware image";
    QTest::newRow("image blank") << "blank.enb"
                                 << "COM3" << QByteArray("verifyButton") << "holds no firmware";
}

void TestFwUpdateDialog::missingInputs()
{
    QFETCH(QString, image);
    QFETCH(QString, port);
    QFETCH(QByteArray, action);
    QFETCH(QString, message);
    // "good" becomes the shared image and any other name a path in the temporary directory. An
    // empty name stays empty, as if nothing had been selected.
    if (image == QLatin1String("good")) {
        image = m_image;
    } else if (!image.isEmpty()) {
        image = m_dir.filePath(image);
        if (image.endsWith(QLatin1String("blank.enb"))) {
            QFile blank(image);
            QVERIFY(blank.open(QIODevice::WriteOnly));
            // Behind the 16 header bytes lie 64 bytes of 0xFF, the value also used as padding, so
            // the file is long enough but counts as holding no firmware.
            blank.write(QByteArray(16, 'h') + QByteArray(64, char(0xFF)));
        }
    }
    RgaFwUpdateDialog dialog;
    choose(dialog, image, port);
    button(dialog, action.constData())->click();
    // No waiting is needed, since the error passes through the confirmation hook during the click.
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().title, QStringLiteral("Error"));
    QCOMPARE(m_boxes.first().icon, QMessageBox::Critical);
    QVERIFY2(m_boxes.first().text.contains(message), qPrintable(m_boxes.first().text));
    // With both inputs given the fault lies in the file itself, so the message has to name it.
    if (!image.isEmpty() && !port.isEmpty())
        QVERIFY(m_boxes.first().text.contains(QFileInfo(image).fileName()));
    QVERIFY(button(dialog, "closeButton")->isEnabled());
    // Gives a wrongly started job time to open its port before the count is checked.
    QTest::qWait(20);
    QCOMPARE(m_script->opened, 0);
}

void TestFwUpdateDialog::selectImage()
{
    RgaFwUpdateDialog dialog;
    auto *line = dialog.findChild<QLineEdit *>(QStringLiteral("imgLineEdit"));
    m_fileAnswer = m_image;
    button(dialog, "selectButton")->click();
    QCOMPARE(m_fileDialog,
             (QStringList {QStringLiteral("Select Firmware Image"),
                           QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
                           QStringLiteral("Firmware Image Files (*.enb)")}));
    QCOMPARE(line->text(), m_image);
    // An empty answer is what a cancelled file dialog returns; the path chosen before must survive
    // it.
    m_fileAnswer.clear();
    button(dialog, "selectButton")->click();
    QCOMPARE(line->text(), m_image);
}

void TestFwUpdateDialog::programAsks()
{
    RgaFwUpdateDialog dialog;
    dialog.show();
    choose(dialog, m_image, QStringLiteral("COM3"));

    m_accept = false;
    button(dialog, "programButton")->click();
    QCOMPARE(m_boxes.size(), 1);
    // A copy, because m_boxes may grow with the second click while the question is still in use.
    const Box question = m_boxes.first();
    QCOMPARE(question.title, QStringLiteral("Firmware Update"));
    QCOMPARE(question.icon, QMessageBox::Warning);
    QCOMPARE(question.acceptText, QStringLiteral("Continue"));
    QVERIFY(question.text.startsWith(QStringLiteral(
        "Power and connection to the ECU must not be interrupted during the firmware update. "
        "Update interruption might leave the instrument in an inoperable condition.")));
    // The size counts what is flashed: the 4097 body bytes without the header, padded by 15 to
    // 4112, the next multiple of 16.
    QVERIFY(question.text.contains(QStringLiteral("4112 bytes")));
    // 4112 is 0x1010, so an image that starts at 0x1000 ends at 0x2010.
    QVERIFY(question.text.contains(QStringLiteral("0x00002010")));
    // The digest covers the file as it is on disk, with its header and without the padding.
    QVERIFY(question.text.contains(QString::fromLatin1(
        QCryptographicHash::hash(imageFile(), QCryptographicHash::Sha256).toHex())));
    QTest::qWait(20);
    QCOMPARE(m_script->opened, 0);
    QVERIFY(button(dialog, "programButton")->isEnabled());

    m_accept = true;
    button(dialog, "programButton")->click();
    // Checked before the event loop runs again: the controls must be locked within the click, or a
    // second click could start another job.
    QVERIFY(!button(dialog, "programButton")->isEnabled());
    QVERIFY(!dialog.findChild<QComboBox *>(QStringLiteral("portComboBox"))->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(alerts(dialog, QStringLiteral("Result")).size(), 1, 20000);
    QCOMPARE(alerts(dialog, QStringLiteral("Result")).first()->text(),
             QStringLiteral("Programming complete!"));
    QCOMPARE(dialog.findChild<QProgressBar *>(QStringLiteral("progressBar"))->value(), 100);
    waitIdle(dialog);
    // The bytes sent are the bytes checked.
    QByteArray written;
    // Joining the data in the order of the requests makes a gap, a repeat or a swapped block
    // visible in one comparison.
    for (const auto &request : m_script->requestsOf(FwRga::WriteFlash))
        written += request.data;
    QCOMPARE(written, imageFile().mid(16) + QByteArray(15, char(0xFF)));
    QCOMPARE(m_script->closed, 1);
}

void TestFwUpdateDialog::verifyAndRebootDoNotAsk()
{
    RgaFwUpdateDialog dialog;
    dialog.show();
    choose(dialog, m_image, QStringLiteral("COM10"));
    button(dialog, "verifyButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(alerts(dialog, QStringLiteral("Result")).size(), 1, 20000);
    QCOMPARE(alerts(dialog, QStringLiteral("Result")).first()->text(),
             QStringLiteral("Verify complete!"));
    // Five requests fit blocks of 1024 bytes: four cover 4096 of the 4112 bytes and the fifth the
    // last 16.
    QCOMPARE(m_script->requestsOf(FwRga::VerifyFlash).size(), 5);
    waitIdle(dialog);
    // The first result has to be gone before the reboot, or the wait for one "Result" box below
    // would be met by the old one.
    alerts(dialog, QStringLiteral("Result")).first()->close();
    QTRY_VERIFY(alerts(dialog, QStringLiteral("Result")).isEmpty());

    // Reboot needs no image.
    choose(dialog, QString(), QStringLiteral("COM10"));
    button(dialog, "resetButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(alerts(dialog, QStringLiteral("Result")).size(), 1, 20000);
    QCOMPARE(alerts(dialog, QStringLiteral("Result")).first()->text(),
             QStringLiteral("Reboot complete!"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("status"))->text(),
             QStringLiteral("Reboot complete!"));
    // Neither job went through the confirmation hook, so nothing was asked and no error was
    // raised.
    QVERIFY(m_boxes.isEmpty());
    waitIdle(dialog);
    // One for the verify and one for the reboot: each job closes the port it opened.
    QCOMPARE(m_script->closed, 2);
}

void TestFwUpdateDialog::closeAtProgress()
{
    RgaFwUpdateDialog dialog;
    dialog.show();
    // Called directly, with no job running, to show that a value between 0 and 100 is enough to
    // block closing.
    dialog.onProgress(50);
    QVERIFY(!dialog.close());
    QVERIFY(dialog.isVisible());
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().title, QStringLiteral("In Progress"));
    QCOMPARE(m_boxes.first().text,
             QStringLiteral("Firmware update is in progress. Please wait for it to finish."));
    dialog.onProgress(100);
    QVERIFY(dialog.close());
    QVERIFY(!dialog.isVisible());
}

// Between its phases a program or verify job shows 0 or 100; the dialog
// still stays open until the job has ended.
void TestFwUpdateDialog::closeRefusedWhileFlashing()
{
    RgaFwUpdateDialog dialog;
    dialog.show();
    choose(dialog, m_image, QStringLiteral("COM3"));
    button(dialog, "verifyButton")->click();
    // In closeAtProgress() a value of 100 lets the dialog close, so the refusal here can come only
    // from the running job.
    dialog.onProgress(100);
    QVERIFY(!dialog.close());
    QVERIFY(dialog.isVisible());
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.first().title, QStringLiteral("In Progress"));
    waitIdle(dialog);
    QVERIFY(dialog.close());
}

void TestFwUpdateDialog::failedJob()
{
    m_script->answer = [](const BootloaderScript::Request &request) -> std::optional<QByteArray> {
        // 0x1800 lies 0x800 bytes into an image that starts at 0x1000. The writes before it
        // succeed, so the job fails with the flash partly written, the case in which the user must
        // not reboot.
        if (request.command == FwRga::WriteFlash && request.address == 0x1800)
            return BootloaderScript::packet(0);
        return std::nullopt;
    };
    RgaFwUpdateDialog dialog;
    dialog.show();
    choose(dialog, m_image, QStringLiteral("COM3"));
    button(dialog, "programButton")->click();
    waitIdle(dialog);
    const QList<QMessageBox *> errors = alerts(dialog, QStringLiteral("Error"));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first()->icon(), QMessageBox::Critical);
    QVERIFY(errors.first()->text().startsWith(QStringLiteral("Write failed at 0x00001800")));
    QVERIFY(errors.first()->text().contains(QStringLiteral("program it again before rebooting")));
    // Leaves time for a success box that might follow the error.
    QTest::qWait(50);
    QVERIFY(alerts(dialog, QStringLiteral("Result")).isEmpty());
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("status"))->text(), errors.first()->text());
    // QProgressBar::reset() puts the value one below the minimum, so a negative value means an
    // empty bar, not 0 percent.
    QVERIFY(dialog.findChild<QProgressBar *>(QStringLiteral("progressBar"))->value() < 0);
    QVERIFY(button(dialog, "programButton")->isEnabled());
    // A failed job must release the port too, or the retry could not open it.
    QCOMPARE(m_script->closed, 1);
}

// The moc output is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestFwUpdateDialog)
#include "tst_fwupdatedialog.moc"

/*
 * Plays a whole firmware session through the dialog: program, verify and reboot, each started by a
 * click on its button. The dialog opens one end of a pty pair, while the test holds the other end
 * and passes the arriving bytes to a script that supplies the replies. After each job the full
 * byte stream is compared with one built by hand, so a missing, extra or reordered packet fails
 * the test. The three jobs share one dialog, and the result boxes of one must be gone before the
 * next starts.
 */
#include "common/BootloaderPeer.h"
#include "common/PtyPair.h"
#include "foundation/Prompts.h"
#include "servicetools/FwImage.h"
#include "servicetools/RgaFwUpdateDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QtTest>

#include <memory>

namespace {

QByteArray packet(quint16 code, const QByteArray &payload)
{
    return BootloaderScript::packet(code, payload);
}

QByteArray addressBlock(quint32 address, int length)
{
    // Four bytes of address and two of length, both big-endian: address 0x1400 with length 1024
    // gives 00 00 14 00 04 00.
    QByteArray block(6, '\0');
    qToBigEndian(address, block.data());
    qToBigEndian(quint16(length), block.data() + 4);
    return block;
}

} // namespace

// The dialog against a bootloader that the test plays on the far end of a
// pty pair: the real serial port code on the worker thread, byte for byte.
class TestFwEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void programVerifyReboot();

private:
    QList<QMessageBox *> results(QDialog &dialog)
    {
        QList<QMessageBox *> found;
        // Finds boxes by parentage, so a closed box still counts until it is destroyed.
        for (QMessageBox *box : dialog.findChildren<QMessageBox *>())
            if (box->windowTitle() == QLatin1String("Result"))
                found << box;
        return found;
    }
    // Runs one button's job and returns the bytes the bootloader received.
    void run(RgaFwUpdateDialog &dialog, const char *buttonName, const QString &result,
             QByteArray *received);

    // Null until the first run(); the port handler checks for that before feeding it.
    std::unique_ptr<BootloaderScript> m_script;
};

void TestFwEndToEnd::run(RgaFwUpdateDialog &dialog, const char *buttonName, const QString &result,
                         QByteArray *received)
{
    // A fresh script before the click, so that received holds the bytes of this job alone.
    m_script = std::make_unique<BootloaderScript>();
    dialog.findChild<QPushButton *>(QLatin1String(buttonName))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!results(dialog).isEmpty(), 30000);
    QCOMPARE(results(dialog).first()->text(), result);
    // The result box can show before the job has wound down; the bytes are copied once the close
    // button is enabled again.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.findChild<QPushButton *>("closeButton")->isEnabled(), 30000);
    *received = m_script->received;
}

void TestFwEndToEnd::programVerifyReboot()
{
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        QSKIP("socat is not installed");
    PtyPair pair;
    QTRY_VERIFY(pair.ready());
    QSerialPort instrument(pair.theirs());
    QVERIFY(instrument.open(QIODevice::ReadWrite));
    // Runs from this thread's event loop, which the QTRY macros keep turning while they wait; a
    // blocking wait here would leave the dialog's requests unanswered.
    connect(&instrument, &QSerialPort::readyRead, this, [&] {
        const QByteArray bytes = instrument.readAll();
        if (m_script)
            instrument.write(m_script->feed(bytes));
    });

    FwPortProvider ports;
    ports.list = [&] { return QList<FwPortInfo> {{pair.ours(), {}, {}, {}, {}}}; };
    ports.open = &openBootloaderPort;
    RgaFwUpdateDialog::setPortProvider(ports);
    // Answers yes to each confirmation, so no question stops a job.
    Prompts::setConfirmationBox([](QWidget *, Prompts::Confirmation &) { return true; });

    QTemporaryDir dir;
    const QString imagePath = dir.filePath(QStringLiteral("rga.enb"));
    QByteArray file("HDR:0123456789AB");
    // The modulus 241 does not divide 1024, so the chunks start with different values (0, 60, 120)
    // and a swapped chunk shows.
    for (int i = 0; i < 2500; ++i)
        file.append(char(i % 241));
    QFile image(imagePath);
    QVERIFY(image.open(QIODevice::WriteOnly));
    image.write(file);
    image.close();

    RgaFwUpdateDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *portBox = dialog.findChild<QComboBox *>(QStringLiteral("portComboBox"));
    QCOMPARE(portBox->count(), 1);
    portBox->setCurrentIndex(0);
    dialog.findChild<QLineEdit *>(QStringLiteral("imgLineEdit"))->setText(imagePath);

    const QByteArray body = file.mid(16) + QByteArray(12, char(0xFF)); // 2484 + 12 = 2496
    const QByteArray enter("SYSTEM:BOOTLOADER\r");
    const QByteArray init = packet(8, addressBlock(0, 16) + file.left(16));
    QByteArray writes, verifies;
    // Three chunks come out: 1024 bytes at 0x1000, 1024 at 0x1400 and the last 464 at 0x1800.
    for (int i = 0; i < body.size(); i += 1024) {
        const QByteArray chunk = body.mid(i, 1024);
        writes += packet(9, addressBlock(0x1000 + i, int(chunk.size())) + chunk);
        verifies += packet(10, addressBlock(0x1000 + i, int(chunk.size())) + chunk);
    }
    const QByteArray version = QByteArray::fromHex("00040002");

    QByteArray received;
    run(dialog, "programButton", QStringLiteral("Programming complete!"), &received);
    // One erase packet is enough, as the whole body fits in the 4 KiB sector at 0x1000.
    QCOMPARE(received, enter + version + QByteArray::fromHex("0008000500001000") + init + writes);
    const QByteArray shotDir = qgetenv("VAPOMON_SCREENSHOT_DIR");
    if (!shotDir.isEmpty())
        QVERIFY(dialog.grab().save(QString::fromLocal8Bit(shotDir) + "/fw-update-dialog.png"));
    for (QMessageBox *box : results(dialog))
        box->close();
    // A box left over would satisfy the wait in the next run() before its job had ended.
    QTRY_VERIFY(results(dialog).isEmpty());

    run(dialog, "verifyButton", QStringLiteral("Verify complete!"), &received);
    QCOMPARE(received, enter + version + init + verifies);
    for (QMessageBox *box : results(dialog))
        box->close();
    QTRY_VERIFY(results(dialog).isEmpty());

    run(dialog, "resetButton", QStringLiteral("Reboot complete!"), &received);
    QCOMPARE(received, enter + QByteArray::fromHex("00040007"));
}

QTEST_MAIN(TestFwEndToEnd)
#include "tst_fwendtoend.moc"

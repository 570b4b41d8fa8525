// A run whose cycles only its temporary file holds, after a command emptied
// the plots or swapped the steps: each command that would let that file go
// asks first, Cancel keeps it byte for byte and going on without saving
// lets it go; a named run is not asked about; and Save As writes the run
// as it was measured, not the steps as edited since.
#include "ConnectedWindow.h"

#include "cfgeditors/ConfigurationAccordion.h"
#include "common/QuietMessages.h"
#include "connections/ConnectDialog.h"
#include "foundation/WholeFile.h"
#include "mainwindow/MainWindowForm.h"
#include "scan/RunDataFile.h"
#include "scan/ScanDataManager.h"
#include "scan/SpectrumStepData.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBox>
#include <QtTest>

namespace {

constexpr int kCycles = 2;
constexpr int kRunStopMass = 8;

QByteArray md5Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex();
}

// The button of a choice box by its role: the question's texts are the
// program's, the test only picks.
int buttonOf(const Prompts::Choice &box, QMessageBox::ButtonRole role)
{
    for (int i = 0; i < box.buttons.size(); ++i) {
        if (box.buttons.at(i).role == role)
            return i;
    }
    return -1;
}

} // namespace

class TestUnsavedRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void askedWhateverTheWindowShows_data();
    void askedWhateverTheWindowShows();
    void namedRunIsNotAskedAbout_data();
    void namedRunIsNotAskedAbout();
    void saveAsWritesTheRunAsMeasured_data();
    void saveAsWritesTheRunAsMeasured();
    void peakTuningGivesTheRunBack();

private:
    MainWindow *window() const { return m_session->window.get(); }
    // A window on the simulator, its data in m_folder, that ran the short
    // step for kCycles cycles and stopped; false when that failed.
    bool runAndStop(bool autoSave);
    // Empties the plots by one of the drop roads, as the user does.
    void dropShownScans(const QString &road);
    bool disconnectInstrument();
    // Answers every choice box by the role given, noting its name.
    void answerChoices(QMessageBox::ButtonRole role);
    // Takes one of the roads that let the run's file go; true when the
    // window went on (closed, ran, connected, opened or loaded).
    bool takeRoad(const QString &road);

    std::unique_ptr<ConnectedWindow> m_session;
    std::unique_ptr<QTemporaryDir> m_folder;
    QtMessageHandler m_previous = nullptr;
    QStringList m_asked;
    QString m_saveAnswer;
    QString m_openAnswer;
    QStringList m_errors;
};

void TestUnsavedRun::initTestCase()
{
    m_previous = qInstallMessageHandler(printOnlyCriticalMessages);
}

void TestUnsavedRun::cleanupTestCase()
{
    qInstallMessageHandler(m_previous);
}

void TestUnsavedRun::cleanup()
{
    if (QTest::currentTestFailed())
        printRecentMessages();
    Prompts::setDialogRunner({});
    m_session.reset();
    m_folder.reset();
    Prompts::setSaveFileDialog({});
    Prompts::setOpenFileDialog({});
    Prompts::setCriticalMessage({});
    Prompts::setQuestionBox({});
    m_asked.clear();
    m_saveAnswer.clear();
    m_openAnswer.clear();
    m_errors.clear();
}

bool TestUnsavedRun::runAndStop(bool autoSave)
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_session = std::make_unique<ConnectedWindow>();
    if (!m_folder->isValid() || !m_session->started())
        return false;
    Pref::RgaData &prefs = window()->preferences()->rgaData;
    prefs.fileLocation = m_folder->path();
    prefs.autoSave.enabled = autoSave;
    prefs.autoSave.saveEveryNScan = 1;
    prefs.autoSave.fileNameOption = SW::UserDefined;
    Prompts::setSaveFileDialog(
        [this](QWidget *, const QString &, const QString &, const QString &, QString *) {
            return m_saveAnswer;
        });
    Prompts::setOpenFileDialog(
        [this](QWidget *, const QString &, const QString &, const QString &) {
            return m_openAnswer;
        });
    Prompts::setCriticalMessage([this](QWidget *, const QString &title, const QString &text) {
        m_errors << title + QStringLiteral(": ") + text;
    });
    Prompts::setQuestionBox([](QWidget *, const QString &, const QString &,
                               QMessageBox::StandardButtons,
                               QMessageBox::StandardButton) { return QMessageBox::Yes; });
    if (!m_session->connectSimulator())
        return false;
    ScanDataManager *data = window()->scanDataManager();
    if (!m_session->startRun()
        || !QTest::qWaitFor([data] { return data->cycleCount() >= kCycles; }, 180000))
        return false;
    window()->configurationManager()->stop();
    return m_session->waitForIdle() && data->hasData();
}

void TestUnsavedRun::dropShownScans(const QString &road)
{
    MainWindow *w = window();
    ScanDataManager *data = w->scanDataManager();
    ConfigurationAccordion *steps = w->configurationAccordion();
    if (road == QLatin1String("Apply on the step")) {
        auto *range = qobject_cast<MassRangeCfg *>(w->configurationManager()->cfgs().value(0));
        QVERIFY(range);
        range->setStopMass(kRunStopMass + 4);
        auto *apply = steps->toolBox()->widget(0)->findChild<QPushButton *>(
            QStringLiteral("applyButton"));
        QVERIFY(apply);
        apply->click();
    } else if (road == QLatin1String("a step added, the run's step deleted")) {
        steps->insertTabBelow();
        QTRY_COMPARE_WITH_TIMEOUT(data->stepCount(), 2, 10000);
        steps->setCurrentTab(0);
        steps->removeCurrentTab();
        QTRY_COMPARE_WITH_TIMEOUT(data->stepCount(), 1, 10000);
    } else if (road == QLatin1String("peak tuning")) {
        QAction *tuning = w->form()->actionPeakTuning;
        QVERIFY(tuning->isEnabled());
        tuning->setChecked(true);
        QTRY_VERIFY_WITH_TIMEOUT(!data->hasData(), 10000);
        tuning->setChecked(false);
        return;
    } else {
        QFAIL(qPrintable(road));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!data->hasData(), 10000);
}

bool TestUnsavedRun::disconnectInstrument()
{
    window()->disconnectDevice();
    return QTest::qWaitFor([this] { return !window()->deviceProxy()->isRgaConnected(); }, 10000);
}

void TestUnsavedRun::answerChoices(QMessageBox::ButtonRole role)
{
    Prompts::setChoiceBox([this, role](QWidget *, Prompts::Choice &box) {
        m_asked << box.objectName;
        return buttonOf(box, role);
    });
}

bool TestUnsavedRun::takeRoad(const QString &road)
{
    MainWindow *w = window();
    if (road == QLatin1String("Exit"))
        return w->close();
    if (road == QLatin1String("Run")) {
        ConfigurationManager *runs = w->configurationManager();
        w->form()->actionRun->trigger();
        // A run starts, or is refused, before the command returns.
        const bool ran = runs->runState() != ConfigurationManager::RunState::Idle;
        if (ran) {
            runs->stop();
            m_session->waitForIdle();
        }
        return ran;
    }
    if (road == QLatin1String("Connect")) {
        bool connected = false;
        Prompts::setDialogRunner([&](QDialog *dialog) {
            bool continued = true;
            Q_EMIT static_cast<ConnectDialog *>(dialog)->fileSaveRequested(continued);
            connected = continued && m_session->connectSimulator();
            return int(QDialog::Accepted);
        });
        w->openConnections();
        Prompts::setDialogRunner({});
        return connected;
    }
    const QString before = w->fileManager()->currentDataFileName();
    if (road == QLatin1String("Open"))
        w->form()->actionOpen->trigger();
    else if (road == QLatin1String("Load Configuration"))
        w->form()->actionLoadCfg->trigger();
    return w->fileManager()->currentDataFileName() != before;
}

// Each drop road, then each road that lets the run's file go: the question
// comes whatever the plots show; Cancel keeps the file and the window as
// they were, and the answer that goes on lets the file go.
void TestUnsavedRun::askedWhateverTheWindowShows_data()
{
    QTest::addColumn<QString>("drop");
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("box");
    const QStringList drops {QStringLiteral("Apply on the step"),
                             QStringLiteral("a step added, the run's step deleted"),
                             QStringLiteral("peak tuning")};
    const QList<std::pair<QString, QString>> roads {
        {QStringLiteral("Exit"), QStringLiteral("ExitUnsavedBox")},
        {QStringLiteral("Run"), QStringLiteral("DataNotSavedBox")},
        {QStringLiteral("Connect"), QStringLiteral("DataNotSavedBox")},
        {QStringLiteral("Open"), QStringLiteral("DataNotSavedBox")},
        {QStringLiteral("Load Configuration"), QStringLiteral("DataNotSavedBox")}};
    for (const QString &drop : drops) {
        for (const auto &[road, box] : roads)
            QTest::addRow("%s, %s", qPrintable(drop), qPrintable(road)) << drop << road << box;
    }
}

void TestUnsavedRun::askedWhateverTheWindowShows()
{
    QFETCH(QString, drop);
    QFETCH(QString, road);
    QFETCH(QString, box);
    QVERIFY(runAndStop(false));
    FileManager *files = window()->fileManager();
    const QString runFile = files->currentDataFileName();
    QVERIFY(QFileInfo(runFile).fileName().startsWith(QStringLiteral("~rgaUntitled-")));
    m_openAnswer = m_folder->filePath(QStringLiteral("other.rgadata"));
    QVERIFY(WholeFile::copy(runFile, m_openAnswer));
    const QByteArray md5 = md5Of(runFile);

    dropShownScans(drop);
    if (QTest::currentTestFailed())
        return;
    if (road == QLatin1String("Connect") || road == QLatin1String("Open"))
        QVERIFY(disconnectInstrument());
    const QString title = window()->windowTitle();

    answerChoices(QMessageBox::RejectRole);
    QVERIFY(!takeRoad(road));
    QCOMPARE(m_asked, QStringList {box});
    QCOMPARE(md5Of(runFile), md5);
    QCOMPARE(files->currentDataFileName(), runFile);
    QCOMPARE(window()->windowTitle(), title);
    QVERIFY(window()->isVisible());

    m_asked.clear();
    answerChoices(QMessageBox::DestructiveRole);
    QVERIFY(takeRoad(road));
    QCOMPARE(m_asked, QStringList {box});
    if (road == QLatin1String("Exit"))
        m_session.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(runFile), 10000);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
}

// A run in a file of the user's (auto-saved, or saved under a name) is not
// asked about once a step was applied; Exit keeps that file.
void TestUnsavedRun::namedRunIsNotAskedAbout_data()
{
    QTest::addColumn<bool>("autoSave");
    QTest::newRow("auto-saved") << true;
    QTest::newRow("saved as") << false;
}

void TestUnsavedRun::namedRunIsNotAskedAbout()
{
    QFETCH(bool, autoSave);
    QVERIFY(runAndStop(autoSave));
    FileManager *files = window()->fileManager();
    if (!autoSave) {
        m_saveAnswer = m_folder->filePath(QStringLiteral("named.rgadata"));
        window()->form()->actionSaveAs->trigger();
        QCOMPARE(files->currentDataFileName(), m_saveAnswer);
    }
    const QString runFile = files->currentDataFileName();
    QVERIFY(!QFileInfo(runFile).fileName().startsWith(QStringLiteral("~rgaUntitled-")));
    const QByteArray md5 = md5Of(runFile);
    dropShownScans(QStringLiteral("Apply on the step"));
    answerChoices(QMessageBox::DestructiveRole);
    QVERIFY(window()->close());
    m_session.reset();
    QCOMPARE(m_asked, QStringList());
    QCOMPARE(md5Of(runFile), md5);
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
}

// Save As after the plots were emptied, from the menu, from the question
// before a run and from the Exit question: the saved file is the run's file
// whole (its header with the steps as they ran, every cycle), and nothing
// is asked any more.
void TestUnsavedRun::saveAsWritesTheRunAsMeasured_data()
{
    QTest::addColumn<QString>("drop");
    QTest::addColumn<QString>("save");
    QTest::newRow("Apply, File > Save As") << "Apply on the step" << "Save As";
    QTest::newRow("step replaced, File > Save As")
        << "a step added, the run's step deleted" << "Save As";
    QTest::newRow("peak tuning, File > Save As") << "peak tuning" << "Save As";
    QTest::newRow("Apply, Save As... before a run") << "Apply on the step" << "Run";
    QTest::newRow("Apply, Save & Exit") << "Apply on the step" << "Exit";
}

void TestUnsavedRun::saveAsWritesTheRunAsMeasured()
{
    QFETCH(QString, drop);
    QFETCH(QString, save);
    QVERIFY(runAndStop(false));
    FileManager *files = window()->fileManager();
    const QString runFile = files->currentDataFileName();
    const QByteArray md5 = md5Of(runFile);
    dropShownScans(drop);
    if (QTest::currentTestFailed())
        return;

    m_saveAnswer = m_folder->filePath(QStringLiteral("saved.rgadata"));
    answerChoices(QMessageBox::AcceptRole);
    if (save == QLatin1String("Save As"))
        window()->form()->actionSaveAs->trigger();
    else
        QVERIFY(takeRoad(save) == (save == QLatin1String("Exit")));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(md5Of(m_saveAnswer), md5);
    QVERIFY(!QFileInfo::exists(runFile));

    OpenedRun run;
    QCOMPARE(openRunFile(m_saveAnswer, window()->scanDataManager()->dataUnit(), run), 0);
    QVERIFY(run.recordCount >= kCycles);
    QCOMPARE(run.header.cfgs.size(), 1);
    auto *range = qobject_cast<MassRangeCfg *>(run.header.cfgs.first());
    QVERIFY(range);
    QCOMPARE(range->stopMass(), kRunStopMass);
    auto *stored = qobject_cast<SpectrumStepData *>(run.steps.value(0));
    QVERIFY(stored);
    QCOMPARE(stored->cycleCount(), run.recordCount);

    if (save != QLatin1String("Exit")) {
        m_asked.clear();
        QVERIFY(window()->close());
        QCOMPARE(m_asked, QStringList());
    }
    m_session.reset();
    QCOMPARE(md5Of(m_saveAnswer), md5);
}

// Closing peak tuning puts the run's steps back with the cycles they held,
// as the plots showed them before.
void TestUnsavedRun::peakTuningGivesTheRunBack()
{
    QVERIFY(runAndStop(false));
    ScanDataManager *data = window()->scanDataManager();
    auto *before = qobject_cast<SpectrumStepData *>(data->stepData(0));
    QVERIFY(before);
    const int cycles = before->cycleCount();
    const QList<double> last = before->history().at(cycles - 1)->values;
    const int runCycles = data->cycleCount();

    dropShownScans(QStringLiteral("peak tuning"));
    QTRY_VERIFY_WITH_TIMEOUT(data->hasData(), 10000);
    auto *after = qobject_cast<SpectrumStepData *>(data->stepData(0));
    QVERIFY(after);
    QCOMPARE(after->cfg(), window()->configurationManager()->cfgs().value(0));
    QCOMPARE(after->cycleCount(), cycles);
    QCOMPARE(after->history().at(cycles - 1)->values, last);
    QCOMPARE(data->cycleCount(), runCycles);
}

QTEST_MAIN(TestUnsavedRun)
#include "tst_unsavedrun.moc"

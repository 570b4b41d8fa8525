#include "ConnectedWindow.h"

#include "common/FakeSecretStores.h"
#include "common/QuietMessages.h"
#include "common/ScriptedRga.h"
#include "common/SimulatorLogin.h"
#include "common/SpectrumFiles.h"
#include "common/ThreadedServer.h"

#include "analysis/AnalysisManager.h"
#include "analysis/CompositionTable.h"
#include "cfgeditors/ConfigurationAccordion.h"
#include "cfgeditors/ConfigurationPane.h"
#include "cfgeditors/SingleMassCfgDialog.h"
#include "connections/ConnectionManager.h"
#include "foundation/ArgvParser.h"
#include "foundation/Preferences.h"
#include "foundation/Prompts.h"
#include "foundation/RegistryManager.h"
#include "gaslibrary/CommonGasesEditor.h"
#include "gaslibrary/GasEditor.h"
#include "gaslibrary/MassData.h"
#include "gaslibrary/SpectrumImport.h"
#include "mainwindow/MainWindowForm.h"
#include "prefalarms/PreferencesDialog.h"
#include "scan/ConfigurationManager.h"
#include "scan/RunDataFile.h"
#include "scan/RunFileHeader.h"
#include "scan/Schedule.h"
#include "scan/SpectrumStepData.h"
#include "scan/StepConfig.h"
#include "scan/ViewConfig.h"
#include "scanviews/MassTablePanel.h"
#include "servicetools/IonizerSettingsDialog.h"
#include "simulator/RgaSimulator.h"
#include "statusio/DigitalConditionalOutput.h"
#include "statusio/StatusModel.h"

#include "NumberText.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBox>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

QLocale localeNamed(const QString &name)
{
    return name == QLatin1String("de") ? QLocale(QLocale::German, QLocale::Germany)
                                       : QLocale(QLocale::English, QLocale::UnitedStates);
}

// What a number field shows between its prefix and suffix.
QString shownNumber(const QWidget *field)
{
    if (const auto *box = qobject_cast<const QSpinBox *>(field))
        return box->cleanText();
    if (const auto *box = qobject_cast<const QDoubleSpinBox *>(field))
        return box->cleanText();
    return qobject_cast<const QLineEdit *>(field)->text();
}

// Types text over what the field shows, key by key, as a user does; an
// empty text deletes what it shows.
void typeOver(QWidget *field, const QString &text)
{
    if (auto *box = qobject_cast<QAbstractSpinBox *>(field))
        box->selectAll();
    else
        qobject_cast<QLineEdit *>(field)->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    else
        QTest::keyClicks(field, text);
}

// A facade logged in to Echolab on a thread of its own.
struct SimulatedRga
{
    SimulatedRga()
        : server([] { return new sim::RgaSimulator(0, sim::EcholabVariant {}); })
    {
        ready = logInToSimulatedRga(proxy, sim::echolab::rgaLoginName, server.port()) && idle();
    }
    ~SimulatedRga() { proxy.disconnectDevice(); }

    bool idle() { return rgaIdle(proxy); }

    ThreadedServer server;
    DeviceProxy proxy;
    bool ready = false;
};

// One number field in the window that holds it, as the user reaches it: the
// keys go to field, commit() is the user's OK, Apply, Run or Return,
// stored() the number the program keeps, committed() whether the commit
// took effect. A field that writes at once hands each number on as it is
// typed, before any commit.
class Field
{
public:
    virtual ~Field() = default;
    virtual QWidget *window() const = 0;
    virtual QWidget *field() const = 0;
    virtual void commit() = 0;
    virtual double stored() const = 0;
    virtual bool committed() = 0;
    virtual bool writesAtOnce() const { return false; }
};

// The run editor of a series Z20 RGA over one step and the run's schedule,
// opened at the item that holds the field: an Analog step (start 10, stop
// 100, 20 points per AMU, 5 AMU/s, averaging over 10 scans) or a Leak Test
// step of N2 at mass 28 and 5 AMU/s; the schedule triggers every 10 s and
// stops after 50 cycles. commit() is the step's Apply, the run's start or
// Return in the field.
class RunEditorField : public Field
{
public:
    enum Commit { Apply, Run, Return };
    using Reader = std::function<double(const ConfigurationManager &)>;

    RunEditorField(int mode, const char *fieldName, Commit commit, Reader read)
        : m_commit(commit)
        , m_read(std::move(read))
    {
        m_proxy.installZ20(z20Id);
        std::unique_ptr<BaseCfg> step;
        if (mode == ScanMode_LeakTest) {
            auto *leakTest = new MultiMassCfg(ScanMode_LeakTest, nullptr);
            auto *gas = new SingleMassCfg;
            gas->setName(QStringLiteral("N2"));
            gas->setMass(28);
            gas->setScanRate(5.0);
            leakTest->addGas(gas);
            step.reset(leakTest);
        } else {
            auto *analog = new MassRangeCfg(ScanMode_Analog, nullptr);
            analog->setStartMass(10);
            analog->setStopMass(100);
            analog->setPointsPerAmu(20);
            analog->setScanRate(5.0);
            analog->setEnableAveraging(true);
            analog->setAveragingNScan(10);
            step.reset(analog);
        }
        m_cfgs.setCfgs({step.get()});
        m_cfgs.schedule()->t_setInterval(10);
        m_cfgs.schedule()->t_setEnableNCycles(true);
        m_cfgs.schedule()->t_setNCycles(50);
        m_accordion = std::make_unique<ConfigurationAccordion>(&m_connections, &m_cfgs, nullptr);
        QSignalSpy connected(&m_connections, &ConnectionManager::rgaConnected);
        m_connections.onRgaConnected(QString::fromLatin1(z20Id));
        connected.wait(10000);
        // The step follows the instrument's model: its scan rate is a spin box.
        m_cfgs.updateCfgsRgaModel(QString::fromLatin1(z20Id));
        QToolBox *items = m_accordion->toolBox();
        for (int i = 0; i < items->count() && !m_field; ++i) {
            m_field = items->widget(i)->findChild<QAbstractSpinBox *>(QLatin1String(fieldName));
            if (m_field)
                items->setCurrentIndex(i);
        }
    }

    QWidget *window() const override { return m_accordion.get(); }
    QWidget *field() const override { return m_field; }
    void commit() override
    {
        m_announced = std::make_unique<QSignalSpy>(&m_cfgs, &ConfigurationManager::cfgUpdated);
        if (m_commit == Apply)
            QTest::mouseClick(pane()->findChild<QPushButton *>(QStringLiteral("applyButton")),
                              Qt::LeftButton);
        else if (m_commit == Run)
            m_cfgs.run();
        else
            QTest::keyClick(m_field, Qt::Key_Return);
    }
    double stored() const override { return m_read(m_cfgs); }
    bool committed() override
    {
        if (m_commit == Run)
            return m_cfgs.runState() != ConfigurationManager::RunState::Idle;
        if (m_commit == Return)
            return true;
        // Announced from a single shot.
        return !m_announced->isEmpty() || m_announced->wait(1000);
    }
    bool writesAtOnce() const override { return true; }

private:
    ConfigurationPane *pane() const
    {
        return qobject_cast<ConfigurationPane *>(m_accordion->toolBox()->widget(0));
    }

    Commit m_commit;
    Reader m_read;
    OpenProxy m_proxy;
    ConnectionManager m_connections {nullptr, &m_proxy, nullptr};
    ConfigurationManager m_cfgs {&m_proxy, nullptr};
    std::unique_ptr<ConfigurationAccordion> m_accordion;
    QAbstractSpinBox *m_field = nullptr;
    std::unique_ptr<QSignalSpy> m_announced;
};

const MassRangeCfg &analogStep(const ConfigurationManager &cfgs)
{
    return *qobject_cast<const MassRangeCfg *>(cfgs.cfgs().first());
}

const SingleMassCfg &leakTestGas(const ConfigurationManager &cfgs)
{
    return *qobject_cast<const MultiMassCfg *>(cfgs.cfgs().first())->gases().first();
}

// The gas dialog of a Pressure vs Time step ("Single Mass Settings"), opened
// on its gas N2 at mass 28: it hands its mass to the step at OK.
class PvstMassField : public Field
{
public:
    PvstMassField()
    {
        auto *gas = new SingleMassCfg;
        gas->setName(QStringLiteral("N2"));
        gas->setMass(28);
        m_step.addGas(gas);
        m_dialog = std::make_unique<SingleMassCfgDialog>(gas, &m_step, nullptr);
    }

    QWidget *window() const override { return m_dialog.get(); }
    QWidget *field() const override
    {
        return m_dialog->findChild<QSpinBox *>(QStringLiteral("massBox"));
    }
    void commit() override
    {
        QTest::mouseClick(m_dialog->findChild<QPushButton *>(QStringLiteral("OkButton")),
                          Qt::LeftButton);
    }
    // The editor takes the dialog's mass once the dialog is accepted.
    double stored() const override
    {
        return m_dialog->result() == QDialog::Accepted ? m_dialog->mass()
                                                        : m_step.gases().first()->mass();
    }
    bool committed() override { return m_dialog->result() == QDialog::Accepted; }

private:
    MultiMassCfg m_step {ScanMode_PressureVsTime, nullptr};
    std::unique_ptr<SingleMassCfgDialog> m_dialog;
};

// Preferences > Plots > General, the bar chart baseline.
class BaselineField : public Field
{
public:
    BaselineField()
        : m_registry(std::make_unique<MemorySecretStore>(&m_vault))
        , m_dialog(&m_registry)
    {
        m_dialog.findChild<QListWidget *>(QStringLiteral("pageList"))->setCurrentRow(1);
        m_field = m_dialog.findChild<QLineEdit *>(QStringLiteral("barChartBaselineEdit"));
    }

    QWidget *window() const override { return const_cast<PreferencesDialog *>(&m_dialog); }
    QWidget *field() const override { return m_field; }
    void commit() override
    {
        auto *buttons = m_dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }
    double stored() const override
    {
        return m_registry.preferences()->plot.charts.barChartBaseline;
    }
    bool committed() override { return m_dialog.result() == QDialog::Accepted; }

private:
    SecretVault m_vault;
    RegistryManager m_registry;
    PreferencesDialog m_dialog;
    QLineEdit *m_field = nullptr;
};

// Ionizer Settings on Echolab, the electron emission current.
class EmissionCurrentField : public Field
{
public:
    explicit EmissionCurrentField(SimulatedRga &rga)
        : m_rga(rga)
        , m_registry(std::make_unique<MemorySecretStore>(&m_vault))
        , m_dialog(&rga.proxy, &m_registry)
    {
        m_field = m_dialog.findChild<QDoubleSpinBox *>(QStringLiteral("electronEmissionCurrentBox"));
        // The driver's lines and the replies it read, in their order.
        QObject::connect(&rga.proxy, &DeviceManager::sent, &m_dialog,
                         [this](const QByteArray &line) { m_traffic << "sent " + line.trimmed(); });
        QObject::connect(&rga.proxy, &DeviceManager::received, &m_dialog,
                         [this](const QByteArray &key) { m_traffic << "read " + key; });
    }
    ~EmissionCurrentField() override
    {
        // Back as it was for the next row.
        if (m_rga.proxy.storedEmissionCurrent() != 1.0) {
            m_rga.proxy.setStoredEmissionCurrent(1.0);
            m_rga.proxy.setFilamentOnEmissionCurrent(1.0);
            if (!QTest::qWaitFor([this] { return m_rga.proxy.storedEmissionCurrent() == 1.0; },
                                 10000))
                qWarning("The emission current did not come back to 1 mA for the next row");
        }
        m_rga.idle();
    }

    QWidget *window() const override { return const_cast<IonizerSettingsDialog *>(&m_dialog); }
    QWidget *field() const override { return m_field; }
    bool ready()
    {
        return QTest::qWaitFor([this] { return okButton()->isEnabled(); }, 20000)
            && m_rga.idle();
    }
    void commit() override
    {
        m_traffic.clear();
        QTest::mouseClick(okButton(), Qt::LeftButton);
    }
    // What the instrument keeps once every line sent has been answered.
    double stored() const override
    {
        m_rga.idle();
        return m_rga.proxy.storedEmissionCurrent();
    }
    bool committed() override
    {
        if (m_dialog.result() != QDialog::Accepted)
            return false;
        // The driver sends from its queue, and reads the stored value back
        // after the setting: what the program keeps is known once that reply
        // is in, however long a loaded machine takes to bring it.
        return QTest::qWaitFor(
            [this] {
                const auto set = std::find_if(
                    m_traffic.cbegin(), m_traffic.cend(), [](const QByteArray &entry) {
                        return entry.startsWith("sent IONIZER:EMISsion:STORED ");
                    });
                return std::find(set, m_traffic.cend(), "read IONIZER:EMISsion:STORED")
                    != m_traffic.cend();
            },
            20000);
    }

private:
    QPushButton *okButton() const
    {
        return m_dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Ok);
    }

    SimulatedRga &m_rga;
    SecretVault m_vault;
    RegistryManager m_registry;
    IonizerSettingsDialog m_dialog;
    QByteArrayList m_traffic;
    QDoubleSpinBox *m_field = nullptr;
};


// One table cell whose editor a row types into, in the window that holds the
// table: open() starts the edit as the user does, used() is the number the
// program uses of the cell once the user has committed it.
class Cell
{
public:
    virtual ~Cell() = default;
    virtual QWidget *window() = 0;
    virtual QTableWidget *table() = 0;
    virtual QTableWidgetItem *item() = 0;
    virtual void open()
    {
        table()->setCurrentItem(item());
        table()->editItem(item());
    }
    virtual double used() = 0;
};

// The mass table of an Analog step of masses 1 to 3, its Scaling Factor
// cell of mass 1 (1.00).
class MassTableCell : public Cell
{
public:
    MassTableCell()
    {
        m_cfg.setStartMass(1);
        m_cfg.setStopMass(3);
        m_cfg.setPointsPerAmu(1);
        m_panel.resize(520, 460);
    }
    QWidget *window() override { return &m_panel; }
    QTableWidget *table() override { return m_panel.massTable(); }
    QTableWidgetItem *item() override { return table()->item(0, 3); }
    double used() override { return m_view.massCfgs().value(1).scalingFactor; }

private:
    MassRangeCfg m_cfg {ScanMode_Analog, nullptr};
    Schedule m_schedule;
    SpectrumStepData m_step {0, &m_cfg, &m_schedule};
    MassTableViewCfg m_view;
    MassTablePanel m_panel {&m_step, &m_view};
};

// The composition table of an analysis of N2, its Sensitivity Factor cell
// (1.000) or its Computed Partial Pressure cell (empty before a fit),
// applied with the table's Apply: the factor Apply leaves the gas is used.
class CompositionCell : public Cell
{
public:
    explicit CompositionCell(int column = 1)
        : m_column(column)
    {
        MassData n2;
        n2.name = QStringLiteral("N2");
        n2.senFactor = 1.0;
        n2.addFragment(14, 10.0);
        n2.addFragment(28, 100.0);
        m_manager.addGas(n2, KvbQtPlot::CurveAttributes());
        m_table.updateRows();
        m_table.resize(420, 200);
    }
    QWidget *window() override { return &m_table; }
    QTableWidget *table() override { return m_table.table(); }
    QTableWidgetItem *item() override { return table()->item(0, m_column); }
    double used() override
    {
        if (m_table.applyButton()->isEnabled())
            QTest::mouseClick(m_table.applyButton(), Qt::LeftButton);
        return m_manager.gases().first().senFactor;
    }

private:
    int m_column;
    AnalysisManager m_manager;
    CompositionTable m_table {&m_manager};
};

// The GPIO's conditional output of the I/O setup: the Hysteresis cell of
// the analog input voltage (2 V), or the Limits cell of the communications
// idle time (120 Seconds), which a double click opens on its bare number.
class ConditionalOutputCell : public Cell
{
public:
    explicit ConditionalOutputCell(bool idleTime)
        : m_idleTime(idleTime)
    {
        const int event = idleTime ? 128 : 16;
        for (int row = 0; row < table()->rowCount(); ++row) {
            if (table()->item(row, DigitalConditionalOutput::Col_Event)->data(Qt::UserRole + 1)
                == event)
                m_item = table()->item(row, idleTime ? DigitalConditionalOutput::Col_Limits
                                                     : DigitalConditionalOutput::Col_Hysteresis);
        }
        const QSignalBlocker blocker(table());
        m_item->setText(idleTime ? QStringLiteral("120 Seconds") : QStringLiteral("2"));
        m_output.resize(520, 420);
    }
    QWidget *window() override { return &m_output; }
    QTableWidget *table() override { return m_output.table(); }
    QTableWidgetItem *item() override { return m_item; }
    void open() override
    {
        if (!m_idleTime) {
            Cell::open();
            return;
        }
        table()->scrollToItem(m_item);
        // The view opens its editor on a double click that follows a press.
        const QPoint centre = table()->visualItemRect(m_item).center();
        QTest::mousePress(table()->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseRelease(table()->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, centre);
    }
    // Read as the settings sent at OK read it.
    double used() override
    {
        QString text = m_item->text();
        text.remove(QStringLiteral("Seconds"));
        return NumberText::toDouble(text.trimmed());
    }

private:
    bool m_idleTime;
    DigitalConditionalOutput m_output {0, nullptr};
    QTableWidgetItem *m_item = nullptr;
};

// The gas editor of a gas N2 (intensities 0.072 at mass 14, 1 at mass 28),
// as the gas library editor opens it: the Intensity cell of mass 14.
class GasEditorCell : public Cell
{
public:
    GasEditorCell()
    {
        MassData n2;
        n2.name = QStringLiteral("N2");
        n2.addFragment(14, 0.072);
        n2.addFragment(28, 1.0);
        m_editor = std::make_unique<GasEditor>(n2);
        m_editor->setSaveMode(false);
    }
    QWidget *window() override { return m_editor.get(); }
    QTableWidget *table() override
    {
        return m_editor->findChild<QTableWidget *>(QStringLiteral("fragmentTable"));
    }
    QTableWidgetItem *item() override { return table()->item(1, 0); }
    double used() override { return m_editor->species()->intensities.value(0); }

private:
    std::unique_ptr<GasEditor> m_editor;
};

// The spectrum import of a run file of one analog scan of masses 1 to 5
// whose every point is 0.25: the extracted Intensity cell of mass 1.
class SpectrumImportCell : public Cell
{
public:
    SpectrumImportCell()
    {
        const QString path = m_folder.filePath(QStringLiteral("flat.rgadata"));
        if (!writeRunFile(path, {spectrumStep(ScanMode_Analog, 1, 5, 10)}, 1,
                          [](int, int) { return 0.25f; }))
            return;
        m_import = std::make_unique<SpectrumImport>(path);
    }
    // Once the file is read and the peaks extracted; false when they are not.
    bool ready()
    {
        if (!m_import)
            return false;
        m_import->show();
        if (!QTest::qWaitFor([this] { return m_import->isLoaded(); }, 10000))
            return false;
        m_import->findChild<QToolButton *>(QStringLiteral("extractButton"))->click();
        return table()->columnCount() == 5;
    }
    QWidget *window() override { return m_import.get(); }
    QTableWidget *table() override
    {
        return m_import->findChild<QTableWidget *>(QStringLiteral("fragmentTable"));
    }
    QTableWidgetItem *item() override { return table()->item(1, 0); }
    double used() override { return m_import->species()->intensities.value(0); }

private:
    QTemporaryDir m_folder;
    std::unique_ptr<SpectrumImport> m_import;
};

// The program's own boxes, shown as the user sees them: a timer, which also
// runs inside a box's event loop, notes each message box that shows as
// "title: text" with the window it stands over, and closes it as the user
// does with its button.
class RealBoxes : public QObject
{
public:
    struct Shown
    {
        QString text;
        QPointer<QWidget> over; // the window of the box's parent, standing then
    };

    RealBoxes()
    {
        Prompts::setConfirmationBox({});
        connect(&m_timer, &QTimer::timeout, this, &RealBoxes::look);
        m_timer.start(20);
    }

    QList<Shown> shown;

    QStringList texts() const
    {
        QStringList all;
        for (const Shown &box : shown)
            all << box.text;
        return all;
    }

private:
    void look()
    {
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            auto *box = qobject_cast<QMessageBox *>(window);
            if (!box || !box->isVisible() || m_seen.contains(box))
                continue;
            m_seen << box;
            QWidget *parent = box->parentWidget();
            QWidget *over = parent && parent->window()->isVisible() ? parent->window() : nullptr;
            shown.append({box->windowTitle() + QLatin1String(": ") + box->text(), over});
            box->close(); // its only button, OK
        }
    }

    QTimer m_timer;
    QList<QPointer<QMessageBox>> m_seen;
};

// A window with a number table that the user leaves, taking the table or
// not, while a cell is still being edited: button(road) is what the user
// clicks for the road ("ok", "cancel", "import", "apply"), accepted() how
// often the window was accepted, used() the number it holds for the cell.
class TableWindow
{
public:
    virtual ~TableWindow() { delete m_window; }
    QWidget *window() const { return m_window; }
    QTableWidget *table() const { return m_window->findChild<QTableWidget *>(m_tableName); }
    virtual QTableWidgetItem *item() = 0;
    virtual QAbstractButton *button(const QString &road) = 0;
    virtual double used() = 0;
    int accepted() const { return m_accepted; }

protected:
    void hold(QWidget *window, const QString &tableName)
    {
        m_window = window;
        m_tableName = tableName;
        if (auto *dialog = qobject_cast<QDialog *>(window))
            QObject::connect(dialog, &QDialog::accepted, [this] { ++m_accepted; });
    }
    QAbstractButton *named(const char *name) const
    {
        return m_window->findChild<QAbstractButton *>(QLatin1String(name));
    }

private:
    QPointer<QWidget> m_window; // a gas editor deletes itself once closed
    QString m_tableName;
    int m_accepted = 0;
};

// The gas editor as the gas library editor opens it (OK and Cancel), on a
// gas N2: the Intensity cell of mass 14 (0.072).
class GasEditorWindow : public TableWindow
{
public:
    GasEditorWindow()
    {
        MassData n2;
        n2.name = QStringLiteral("N2");
        n2.addFragment(14, 0.072);
        n2.addFragment(28, 1.0);
        m_editor = new GasEditor(n2);
        m_editor->setSaveMode(false);
        hold(m_editor, QStringLiteral("fragmentTable"));
    }
    QTableWidgetItem *item() override { return table()->item(1, 0); }
    QAbstractButton *button(const QString &road) override
    {
        return named(road == QLatin1String("ok") ? "okButton" : "cancelButton");
    }
    double used() override { return m_editor->species()->intensities.value(0); }

private:
    QPointer<GasEditor> m_editor;
};

// The spectrum import of a flat scan (every point 0.25), its peaks
// extracted: the Intensity cell of mass 1.
class SpectrumImportWindow : public TableWindow
{
public:
    SpectrumImportWindow()
    {
        const QString path = m_folder.filePath(QStringLiteral("flat.rgadata"));
        if (writeRunFile(path, {spectrumStep(ScanMode_Analog, 1, 5, 10)}, 1,
                         [](int, int) { return 0.25f; })) {
            m_import = new SpectrumImport(path);
            hold(m_import, QStringLiteral("fragmentTable"));
        }
    }
    bool ready()
    {
        if (!m_import || !QTest::qWaitFor([this] { return m_import->isLoaded(); }, 10000))
            return false;
        named("extractButton")->click();
        return table()->columnCount() == 5;
    }
    QTableWidgetItem *item() override { return table()->item(1, 0); }
    QAbstractButton *button(const QString &road) override
    {
        return named(road == QLatin1String("import") ? "importButton" : "cancelButton");
    }
    double used() override { return m_import->species()->intensities.value(0); }

private:
    QTemporaryDir m_folder;
    QPointer<SpectrumImport> m_import;
};

// The common gases editor of N+ at 14 and Ar at 40: the Mass cell of N+.
class CommonGasesWindow : public TableWindow
{
public:
    CommonGasesWindow()
    {
        m_editor = new CommonGasesEditor({{14, QStringLiteral("N+")}, {40, QStringLiteral("Ar")}});
        hold(m_editor, QStringLiteral("tableWidget"));
    }
    QTableWidgetItem *item() override { return table()->item(0, 0); }
    QAbstractButton *button(const QString &road) override
    {
        return m_editor->findChild<QDialogButtonBox *>()->button(
            road == QLatin1String("ok") ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
    }
    // The lowest mass of the list, as the editor holds it or, once
    // accepted, hands it on.
    double used() override { return m_editor->gases().firstKey(); }

private:
    QPointer<CommonGasesEditor> m_editor;
};

// The composition table of an analysis of N2 (factor 1.000), its Apply.
class CompositionWindow : public TableWindow
{
public:
    CompositionWindow()
    {
        MassData n2;
        n2.name = QStringLiteral("N2");
        n2.senFactor = 1.0;
        n2.addFragment(14, 10.0);
        n2.addFragment(28, 100.0);
        m_manager.addGas(n2, KvbQtPlot::CurveAttributes());
        auto *table = new CompositionTable(&m_manager);
        table->updateRows();
        table->table()->setObjectName(QStringLiteral("compositionTable"));
        hold(table, QStringLiteral("compositionTable"));
    }
    // The table goes before the analysis it shows.
    ~CompositionWindow() override { delete window(); }
    QTableWidgetItem *item() override { return table()->item(0, 1); }
    QAbstractButton *button(const QString &) override
    {
        return qobject_cast<CompositionTable *>(window())->applyButton();
    }
    double used() override { return m_manager.gases().first().senFactor; }

private:
    AnalysisManager m_manager;
};

// Two analog steps of 1-8 AMU, quick to scan, loaded into the window as a
// configuration is, so that the editors follow; averaging over 10 scans when
// asked, and a schedule of that many cycles (none: as it was).
void loadTwoAnalogSteps(MainWindow *window, bool averaging, int cycles)
{
    ConfigurationManager *manager = window->configurationManager();
    QList<BaseCfg *> steps;
    for (int i = 0; i < 2; ++i) {
        auto *analog = new MassRangeCfg(ScanMode_Analog, nullptr);
        analog->setStartMass(1);
        analog->setStopMass(8);
        analog->setPointsPerAmu(10);
        analog->setScanRate(100.0);
        if (averaging) {
            analog->setEnableAveraging(true);
            analog->setAveragingNScan(10);
        }
        steps << analog;
    }
    manager->setCfgs(steps);
    qDeleteAll(steps);
    if (cycles > 0) {
        manager->schedule()->t_setInterval(10);
        manager->schedule()->t_setEnableNCycles(true);
        manager->schedule()->t_setNCycles(cycles);
    }
    Q_EMIT manager->cfgsUpdated();
    manager->updateCfgsRgaModel(window->deviceProxy()->rgaId());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Numbers typed key by key into the program's number fields, as a user types
// them under a German or an English desktop: a text with the locale's group
// separator stays in its field as typed and hands no number on, neither the
// digits typed before the separator nor any other: the program keeps the
// number the field held before, OK, Apply or a run's start refuses the text
// in a box that names the field, and so do the roads that save or copy the
// run's settings, also where the user folded the field's section away; a
// table cell refuses any text that is no number it takes in a box that names
// its column, also where its window is accepted or closed while the cell is
// being edited. The locale's own form is taken.
class TestNumberFields : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void typedKeyByKey_data();
    void typedKeyByKey();
    void refusedTextOnEveryRoad_data();
    void refusedTextOnEveryRoad();
    void foldedSectionOnEveryRoad_data();
    void foldedSectionOnEveryRoad();
    void refusedCellText_data();
    void refusedCellText();
    void refusedCellAsWindowGoes_data();
    void refusedCellAsWindowGoes();

private:
    std::unique_ptr<Field> makeField(const QString &name);
    void noteBoxes();

    std::unique_ptr<SimulatedRga> m_rga;
    QStringList m_boxes;
};

void TestNumberFields::initTestCase()
{
    qInstallMessageHandler(printOnlyCriticalMessages);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Vapomon"));
    QByteArray program("vapomon");
    std::vector<char *> argv {program.data()};
    ArgvParser::instance()->parse(int(argv.size()), argv.data());
    m_rga = std::make_unique<SimulatedRga>();
    QVERIFY(m_rga->ready);
}

// Every critical box is noted as "title: text" and closed with OK.
void TestNumberFields::noteBoxes()
{
    Prompts::setConfirmationBox([this](QWidget *, Prompts::Confirmation &box) {
        if (box.icon == QMessageBox::Critical)
            m_boxes << box.title + QLatin1String(": ") + box.text;
        return true;
    });
}

void TestNumberFields::init()
{
    QSettings().clear();
    m_boxes.clear();
    noteBoxes();
}

void TestNumberFields::cleanup()
{
    Prompts::setConfirmationBox({});
    Prompts::setSaveFileDialog({});
    QLocale::setDefault(QLocale::c());
}

void TestNumberFields::cleanupTestCase()
{
    m_rga.reset();
}

std::unique_ptr<Field> TestNumberFields::makeField(const QString &name)
{
    using Run = RunEditorField;
    const auto analog = [](const char *field, Run::Commit commit, Run::Reader read) {
        return std::make_unique<Run>(ScanMode_Analog, field, commit, std::move(read));
    };
    if (name == QLatin1String("start mass"))
        return analog("startMassBox", Run::Apply,
                      [](const ConfigurationManager &c) { return analogStep(c).startMass(); });
    if (name == QLatin1String("stop mass"))
        return analog("stopMassBox", Run::Apply,
                      [](const ConfigurationManager &c) { return analogStep(c).stopMass(); });
    if (name == QLatin1String("points per AMU"))
        return analog("pointPerAmuBox", Run::Apply,
                      [](const ConfigurationManager &c) { return analogStep(c).pointsPerAmu(); });
    if (name.startsWith(QLatin1String("scan rate")))
        return analog("scanRateSpinBox", name.endsWith(QLatin1String("run")) ? Run::Run : Run::Apply,
                      [](const ConfigurationManager &c) { return analogStep(c).scanRate(); });
    if (name == QLatin1String("averaging"))
        return analog("avgNScan", Run::Apply, [](const ConfigurationManager &c) {
            return analogStep(c).averagingNScan();
        });
    if (name == QLatin1String("leak test mass"))
        return std::make_unique<Run>(ScanMode_LeakTest, "massBox", Run::Apply,
                                     [](const ConfigurationManager &c) {
                                         return leakTestGas(c).mass();
                                     });
    if (name == QLatin1String("leak test scan rate"))
        return std::make_unique<Run>(ScanMode_LeakTest, "scanRateSpinBox", Run::Apply,
                                     [](const ConfigurationManager &c) {
                                         return leakTestGas(c).scanRate();
                                     });
    if (name.startsWith(QLatin1String("interval")) || name.startsWith(QLatin1String("cycles"))) {
        const bool interval = name.startsWith(QLatin1String("interval"));
        return analog(interval ? "ttIntervalBox" : "ttNLoopsBox",
                      name.endsWith(QLatin1String("run")) ? Run::Run : Run::Return,
                      [interval](const ConfigurationManager &c) {
                          return interval ? c.schedule()->t_interval()
                                          : c.schedule()->t_nCycles();
                      });
    }
    if (name == QLatin1String("P-vs-T mass"))
        return std::make_unique<PvstMassField>();
    if (name == QLatin1String("baseline"))
        return std::make_unique<BaselineField>();
    auto field = std::make_unique<EmissionCurrentField>(*m_rga);
    if (!field->ready())
        return nullptr;
    return field;
}

void TestNumberFields::typedKeyByKey_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");
    // The number the program keeps, once the keys are typed and after the
    // commit: a taken one, or while a text is refused the one it kept before.
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("refusal"); // how the box begins

    const auto row = [](const char *field, const char *locale, const char *typed, bool taken,
                        double stored, const char *name) {
        const QString refusal
            = taken ? QString() : QStringLiteral("Error: Invalid %1 value").arg(QLatin1String(name));
        QTest::addRow("%s, %s %s", field, locale, typed)
            << QString::fromLatin1(field) << QString::fromLatin1(locale)
            << QString::fromLatin1(typed) << taken << stored << refusal;
    };
    const auto refused = [&row](const char *field, const char *locale, const char *typed,
                                double kept, const char *name) {
        row(field, locale, typed, false, kept, name);
    };
    const auto taken = [&row](const char *field, const char *locale, const char *typed,
                              double stored) { row(field, locale, typed, true, stored, ""); };

    // The run editor writes into the step at once.
    refused("start mass", "de", "1.000", 10, "Start Mass (AMU)");
    refused("start mass", "en", "1,000", 10, "Start Mass (AMU)");
    taken("start mass", "de", "12", 12);
    refused("stop mass", "de", "1.000", 100, "Stop Mass (AMU)");
    refused("stop mass", "de", "1.5", 100, "Stop Mass (AMU)");
    refused("stop mass", "en", "1,000", 100, "Stop Mass (AMU)");
    taken("stop mass", "de", "150", 150);
    refused("points per AMU", "de", "12.5", 20, "Points per AMU");
    refused("points per AMU", "en", "12,5", 20, "Points per AMU");
    taken("points per AMU", "en", "15", 15);
    refused("scan rate", "de", "1.5", 5, "Scan Rate (AMU/s)");
    refused("scan rate", "de", "1.000", 5, "Scan Rate (AMU/s)");
    refused("scan rate", "en", "1,5", 5, "Scan Rate (AMU/s)");
    refused("scan rate", "en", "1,000", 5, "Scan Rate (AMU/s)");
    taken("scan rate", "de", "1,5", 1.5);
    taken("scan rate", "en", "1.5", 1.5);
    refused("scan rate, run", "de", "1.5", 5, "Scan Rate (AMU/s)");
    refused("averaging", "de", "12.5", 10, "Average over");
    refused("averaging", "en", "12,5", 10, "Average over");
    taken("averaging", "de", "12", 12);
    refused("leak test mass", "de", "1.000", 28, "Mass (AMU)");
    refused("leak test mass", "en", "1,000", 28, "Mass (AMU)");
    taken("leak test mass", "de", "40", 40);
    refused("leak test scan rate", "de", "1.5", 5, "Scan Rate (AMU/s)");
    refused("leak test scan rate", "en", "1,5", 5, "Scan Rate (AMU/s)");
    taken("leak test scan rate", "de", "1,5", 1.5);
    // Trigger Setup writes into the schedule at once; it has no Apply.
    refused("interval, run", "de", "1.5", 10, "Triggered every");
    refused("interval, run", "en", "1,5", 10, "Triggered every");
    taken("interval", "de", "15", 15);
    refused("cycles, run", "de", "2.000", 50, "Stopped after");
    refused("cycles, run", "en", "2,000", 50, "Stopped after");
    taken("cycles", "en", "200", 200);
    // A Pressure vs Time step takes its gases through a dialog.
    refused("P-vs-T mass", "de", "1.000", 28, "Mass (AMU)");
    refused("P-vs-T mass", "en", "1,000", 28, "Mass (AMU)");
    taken("P-vs-T mass", "de", "40", 40);
    // Dialogs hand their numbers on at OK.
    refused("baseline", "de", "1.000e-15", 1e-18, "Bar chart baseline");
    refused("baseline", "de", "1.5e-9", 1e-18, "Bar chart baseline");
    refused("baseline", "en", "1,000e-15", 1e-18, "Bar chart baseline");
    taken("baseline", "de", "1,5e-9", 1.5e-9);
    taken("baseline", "en", "1.5e-9", 1.5e-9);
    refused("emission current", "de", "1.5", 1.0, "Electron Emission Current (mA)");
    refused("emission current", "de", "1.000", 1.0, "Electron Emission Current (mA)");
    refused("emission current", "en", "1,000", 1.0, "Electron Emission Current (mA)");
    taken("emission current", "de", "1,5", 1.5);
    taken("emission current", "en", "1.5", 1.5);
}

void TestNumberFields::typedKeyByKey()
{
    QFETCH(QString, field);
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(bool, taken);
    QFETCH(double, stored);
    QFETCH(QString, refusal);
    QLocale::setDefault(localeNamed(locale));

    const std::unique_ptr<Field> under = makeField(field);
    QVERIFY(under && under->field());
    under->window()->show();
    QVERIFY(QTest::qWaitForWindowActive(under->window()));
    QWidget *input = under->field();
    QTRY_VERIFY_WITH_TIMEOUT(input->isVisible(), 10000);
    input->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(input->hasFocus(), 10000);

    typeOver(input, typed);
    QCOMPARE(shownNumber(input), typed);
    // What a save, a copy or a summary of the settings would read now.
    if (under->writesAtOnce() || !taken)
        QCOMPARE(under->stored(), stored);

    under->commit();
    if (taken) {
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(QLatin1Char('\n'))));
        QVERIFY(under->committed());
    } else {
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes.first().startsWith(refusal + QLatin1String(": \"") + typed + '"'),
                 qPrintable(m_boxes.first()));
        QVERIFY(!under->committed());
        QCOMPARE(shownNumber(input), typed);
    }
    QCOMPARE(under->stored(), stored);
}

void TestNumberFields::refusedTextOnEveryRoad_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("appliedFirst"); // the step's Apply refused it before
    QTest::addColumn<QString>("refusal");   // how the road's box begins; none when empty
    // The number the road writes or shows: in the file's header, the
    // summary of the Status tab or the copied step.
    QTest::addColumn<double>("number");

    const auto row = [](const char *road, const char *field, const char *locale,
                        const char *typed, bool appliedFirst, const char *name, double number) {
        const QString refusal = *name ? QStringLiteral("Error: Invalid %1 value").arg(QLatin1String(name))
                                      : QString();
        QTest::addRow("%s, %s, %s %s%s", road, field, locale, typed,
                      appliedFirst ? ", after Apply" : "")
            << QString::fromLatin1(road) << QString::fromLatin1(field)
            << QString::fromLatin1(locale) << QString::fromLatin1(typed) << appliedFirst
            << refusal << number;
    };
    // Two Analog steps of masses 1 to 8 at 100 AMU/s, triggered every 10 s
    // for 50 cycles; the keys go to the first step or to Trigger Setup.
    row("save as", "stopMassBox", "de", "1.000", false, "Stop Mass (AMU)", 0);
    row("save as", "scanRateSpinBox", "de", "1.5", false, "Scan Rate (AMU/s)", 0);
    row("save as", "scanRateSpinBox", "en", "1,5", true, "Scan Rate (AMU/s)", 0);
    row("save as", "ttIntervalBox", "de", "1.5", false, "Triggered every", 0);
    row("save as", "ttNLoopsBox", "de", "2.000", false, "Stopped after", 0);
    row("save as", "scanRateSpinBox", "de", "1,5", false, "", 1.5);
    row("save as", "stopMassBox", "en", "7", false, "", 7);
    // A run's file holds the settings its run started with.
    row("save as after a run", "stopMassBox", "de", "1.000", false, "", 8);
    row("status", "stopMassBox", "de", "1.000", false, "", 8);
    row("status", "scanRateSpinBox", "de", "1.5", false, "", 100);
    row("status", "scanRateSpinBox", "en", "1,5", true, "", 100);
    row("duplicate", "stopMassBox", "de", "1.000", false, "Stop Mass (AMU)", 0);
    row("duplicate", "scanRateSpinBox", "en", "1,000", false, "Scan Rate (AMU/s)", 0);
    row("duplicate", "scanRateSpinBox", "de", "1,5", false, "", 1.5);
}

// The main window on Echolab: a text a run editor's field refuses, typed key
// by key, reaches no file, summary or copy of the settings. Save As of the
// steps alone and Duplicate Step refuse it in the box of the field, as Apply
// does; the summary of the Status tab shows the number the step kept; a
// saved run keeps the settings it ran with.
void TestNumberFields::refusedTextOnEveryRoad()
{
    QFETCH(QString, road);
    QFETCH(QString, field);
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(bool, appliedFirst);
    QFETCH(QString, refusal);
    QFETCH(double, number);
    QLocale::setDefault(localeNamed(locale));

    ConnectedWindow connected;
    QVERIFY(connected.started());
    QVERIFY(connected.connectSimulator());
    noteBoxes();
    MainWindow *window = connected.window.get();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    ConfigurationManager *manager = window->configurationManager();
    loadTwoAnalogSteps(window, false, 50);

    if (road == QLatin1String("save as after a run")) {
        QSignalSpy ended(manager, &ConfigurationManager::runEnded);
        manager->runOnce();
        QVERIFY(ended.wait(30000));
        QVERIFY(connected.waitForIdle());
        QVERIFY(window->fileManager()->holdsUnsavedRun());
    }

    window->form()->actionConfiguration->trigger();
    QToolBox *items = window->configurationAccordion()->toolBox();
    QAbstractSpinBox *input = nullptr;
    for (int i = 0; i < items->count() && !input; ++i) {
        input = items->widget(i)->findChild<QAbstractSpinBox *>(field);
        if (input)
            items->setCurrentIndex(i);
    }
    QVERIFY(input);
    QTRY_VERIFY_WITH_TIMEOUT(input->isVisible() && input->isEnabled(), 10000);
    input->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(input->hasFocus(), 10000);
    typeOver(input, typed);
    QCOMPARE(shownNumber(input), typed);
    if (appliedFirst) {
        QTest::mouseClick(items->widget(0)->findChild<QPushButton *>(QStringLiteral("applyButton")),
                          Qt::LeftButton);
        QCOMPARE(m_boxes.size(), 1);
        m_boxes.clear();
    }

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.rgadata"));
    double shown = std::nan("");
    if (road.startsWith(QLatin1String("save as"))) {
        Prompts::setSaveFileDialog(
            [path](QWidget *, const QString &, const QString &, const QString &, QString *) {
                return path;
            });
        window->form()->actionSaveAs->trigger();
        QCOMPARE(QFileInfo::exists(path), refusal.isEmpty());
        if (QFileInfo::exists(path)) {
            RunDataFileReader reader;
            RunFileHeader header;
            QCOMPARE(reader.open(path), 0);
            QCOMPARE(reader.readHeader(header, 0), 0);
            const auto *step = qobject_cast<const MassRangeCfg *>(header.cfgs.value(0));
            QVERIFY(step && header.schedule);
            shown = field == QLatin1String("stopMassBox") ? step->stopMass() : step->scanRate();
        }
    } else if (road == QLatin1String("status")) {
        // Another step's Apply brings the summary up to date.
        QTest::mouseClick(items->widget(1)->findChild<QPushButton *>(QStringLiteral("applyButton")),
                          Qt::LeftButton);
        const QString label = field == QLatin1String("stopMassBox") ? QStringLiteral("Stop Mass: ")
                                                                    : QStringLiteral("Scan Rate: ");
        auto *summary = window->findChild<StatusModel *>();
        QVERIFY(summary);
        QSignalSpy rebuilt(summary, &QAbstractItemModel::rowsInserted);
        QVERIFY(rebuilt.wait(10000));
        // In the locale the program started with: the decimal separator
        // either way, no group separator.
        for (const QString &line : summary->textLines()) {
            if (line.trimmed().startsWith(label)) {
                shown = line.trimmed().mid(label.size()).replace(QLatin1Char(','), '.').toDouble();
                break;
            }
        }
    } else {
        items->setCurrentIndex(0);
        window->form()->actionDuplicateCfg->trigger();
        QCOMPARE(manager->cfgs().size(), refusal.isEmpty() ? 3 : 2);
        if (refusal.isEmpty())
            shown = qobject_cast<const MassRangeCfg *>(manager->cfgs().at(1))->scanRate();
    }

    if (refusal.isEmpty()) {
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(QLatin1Char('\n'))));
        QCOMPARE(shown, number);
    } else {
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes.first().startsWith(refusal + QLatin1String(": \"") + typed + '"'),
                 qPrintable(m_boxes.first()));
        QCOMPARE(shownNumber(input), typed);
        QVERIFY(input->hasFocus());
    }
}

void TestNumberFields::foldedSectionOnEveryRoad_data()
{
    QTest::addColumn<QString>("road");
    // What hides the field after the keys: "folded" (More Options clicked),
    // "panel" (folded, and the side panel hidden with its arrow), or
    // "averaging off" (Enable Data Averaging cleared, which hides the
    // averaging settings, then folded): no number it holds is used then.
    QTest::addColumn<QString>("hiddenBy");
    QTest::addColumn<bool>("refused");

    const auto row = [](const char *road, const char *hiddenBy, bool refused) {
        QTest::addRow("%s, %s", road, hiddenBy)
            << QString::fromLatin1(road) << QString::fromLatin1(hiddenBy) << refused;
    };
    for (const char *road : {"apply", "run", "run once", "save as", "duplicate"})
        row(road, "folded", true);
    row("run", "panel", true);
    row("save as", "averaging off", false);
    row("run once", "averaging off", false);
    row("duplicate", "averaging off", false);
}

// The main window on Echolab under German: 12.5 typed key by key into the
// first step's "Average over", then the step's More Options folded. Apply,
// Run, Run Once, Save As of the steps and Duplicate Step refuse the text in
// the box that names the field, open the section again and give the field
// the focus; the step keeps its 10 scans and nothing is written, started or
// copied. A field hidden because its option is off stands in no one's way.
void TestNumberFields::foldedSectionOnEveryRoad()
{
    QFETCH(QString, road);
    QFETCH(QString, hiddenBy);
    QFETCH(bool, refused);
    QLocale::setDefault(localeNamed(QStringLiteral("de")));

    ConnectedWindow connected;
    QVERIFY(connected.started());
    QVERIFY(connected.connectSimulator());
    noteBoxes();
    MainWindow *window = connected.window.get();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    ConfigurationManager *manager = window->configurationManager();
    loadTwoAnalogSteps(window, true, 0);
    const auto firstStep = [manager] {
        return qobject_cast<const MassRangeCfg *>(manager->cfgs().first());
    };

    window->form()->actionConfiguration->trigger();
    QToolBox *items = window->configurationAccordion()->toolBox();
    items->setCurrentIndex(0);
    QWidget *pane = items->widget(0);
    auto *fold = pane->findChild<QToolButton *>(QStringLiteral("advOptionsButton"));
    auto *section = pane->findChild<QWidget *>(QStringLiteral("advOptionsContainer"));
    auto *input = pane->findChild<QSpinBox *>(QStringLiteral("avgNScan"));
    QVERIFY(fold && section && input);
    // A step that averages opens its options by itself.
    QTRY_VERIFY_WITH_TIMEOUT(input->isVisible() && input->isEnabled(), 10000);
    input->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(input->hasFocus(), 10000);
    typeOver(input, QStringLiteral("12.5"));
    QCOMPARE(input->cleanText(), QStringLiteral("12.5"));
    if (hiddenBy == QLatin1String("averaging off")) {
        auto *averaging = pane->findChild<QCheckBox *>(QStringLiteral("enableAveraging"));
        QTest::mouseClick(averaging, Qt::LeftButton, {}, QPoint(8, averaging->height() / 2));
        QVERIFY(!averaging->isChecked());
    }
    QTest::mouseClick(fold, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(section->isHidden(), 10000);
    QWidget *panel = window->form()->tabWidget;
    if (hiddenBy == QLatin1String("panel")) {
        QTest::mouseClick(window->form()->showHideButton, Qt::LeftButton);
        QVERIFY(panel->isHidden());
    }
    QCOMPARE(firstStep()->averagingNScan(), 10);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.rgadata"));
    QSignalSpy applied(manager, &ConfigurationManager::cfgUpdated);
    bool done = false; // the road did what it does: applied, started, wrote, copied
    if (road == QLatin1String("apply")) {
        QTest::mouseClick(pane->findChild<QPushButton *>(QStringLiteral("applyButton")),
                          Qt::LeftButton);
        // Announced from a single shot.
        done = applied.wait(1000);
    } else if (road.startsWith(QLatin1String("run"))) {
        (road == QLatin1String("run") ? window->form()->actionRun
                                      : window->form()->actionRunOnce)->trigger();
        done = manager->runState() != ConfigurationManager::RunState::Idle;
    } else if (road == QLatin1String("save as")) {
        Prompts::setSaveFileDialog(
            [path](QWidget *, const QString &, const QString &, const QString &, QString *) {
                return path;
            });
        window->form()->actionSaveAs->trigger();
        done = QFileInfo::exists(path);
    } else {
        window->form()->actionDuplicateCfg->trigger();
        done = manager->cfgs().size() == 3;
    }
    QCOMPARE(done, !refused);
    QCOMPARE(firstStep()->averagingNScan(), 10);
    QCOMPARE(input->cleanText(), QStringLiteral("12.5"));

    if (refused) {
        QCOMPARE(m_boxes.size(), 1);
        QVERIFY2(m_boxes.first().startsWith(
                     QStringLiteral("Error: Invalid Average over value: \"12.5\" holds")),
                 qPrintable(m_boxes.first()));
        QVERIFY(panel->isVisible());
        QVERIFY(section->isVisible());
        QCOMPARE(fold->arrowType(), Qt::DownArrow);
        QTRY_VERIFY_WITH_TIMEOUT(input->hasFocus(), 10000);
        return;
    }
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(QLatin1Char('\n'))));
    // The section stays as the user left it.
    QVERIFY(section->isHidden());
    if (road == QLatin1String("save as")) {
        RunDataFileReader reader;
        RunFileHeader header;
        QCOMPARE(reader.open(path), 0);
        QCOMPARE(reader.readHeader(header, 0), 0);
        const auto *step = qobject_cast<const MassRangeCfg *>(header.cfgs.value(0));
        QVERIFY(step);
        QVERIFY(!step->isAveragingEnabled());
        QCOMPARE(step->averagingNScan(), 10);
    } else if (road == QLatin1String("duplicate")) {
        QCOMPARE(qobject_cast<const MassRangeCfg *>(manager->cfgs().at(1))->averagingNScan(), 10);
    }
}

void TestNumberFields::refusedCellText_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");   // what the editor shows after the keys
    QTest::addColumn<QString>("refusal"); // how the box begins; none when empty
    QTest::addColumn<double>("used");     // the number the program uses of the cell

    // why: what the box says after "Invalid <column> value: ", %1 standing
    // for the text typed; shown: what the editor shows when its keys do not
    // all stand (a spin box refuses a letter).
    const auto row = [](const char *table, const char *locale, const char *typed,
                        const char *column, const char *why, double used,
                        const char *shown = nullptr) {
        const QString refusal = *column
            ? QStringLiteral("Error: Invalid %1 value: ").arg(QLatin1String(column))
                + QString::fromUtf8(why).arg(QLatin1String(typed))
            : QString();
        QTest::addRow("%s, %s \"%s\"", table, locale, typed)
            << QString::fromLatin1(table) << QString::fromLatin1(locale)
            << QString::fromLatin1(typed) << QString::fromLatin1(shown ? shown : typed)
            << refusal << used;
    };
    const char *noNumber = "\"%1\" is no number. Type numbers with";
    const char *separator = "\"%1\" holds the digit group separator";
    const char *empty = "the cell needs a number";
    // Texts no cell of numbers takes, in each table edited in a line edit:
    // the cell keeps the number it had.
    struct Table
    {
        const char *name;
        const char *column;
        double kept;
    };
    for (const Table &table : {Table {"composition", "Sensitivity Factor", 1.0},
                               Table {"hysteresis", "Hysteresis", 2.0},
                               Table {"idle time", "Limits", 120},
                               Table {"gas editor", "Intensity", 0.072},
                               Table {"spectrum import", "Intensity", 0.25}}) {
        row(table.name, "de", "1,5x", table.column, noNumber, table.kept);
        row(table.name, "de", "abc", table.column, noNumber, table.kept);
        row(table.name, "de", "", table.column, empty, table.kept);
        row(table.name, "de", "1.5", table.column, separator, table.kept);
        row(table.name, "en", "1,5", table.column, separator, table.kept);
    }
    // A number outside the cell's range, and numbers the cells take.
    row("composition", "en", "1,000", "Sensitivity Factor", separator, 1.0);
    row("composition", "de", "1,5", "", "", 1.5);
    row("composition", "en", "1.5", "", "", 1.5);
    // The composition's Apply uses a factor of at least 0.001 with three
    // decimals, and a partial pressure above 0: the cells take no other.
    row("composition", "en", "-1", "Sensitivity Factor", "\"%1\" is less than 0.001", 1.0);
    row("composition", "de", "0", "Sensitivity Factor", "\"%1\" is less than 0,001", 1.0);
    row("composition", "de", "1,2345", "Sensitivity Factor", "\"%1\" has more than 3 decimals",
        1.0);
    row("composition", "en", "0.001", "", "", 0.001);
    row("partial pressure", "en", "0", "Computed Partial Pressure",
        "\"%1\" is not greater than 0", 1.0);
    row("partial pressure", "de", "-1e-7", "Computed Partial Pressure",
        "\"%1\" is not greater than 0", 1.0);
    row("hysteresis", "de", "150", "Hysteresis", "\"%1\" lies outside 0 to 100", 2.0);
    row("hysteresis", "de", "1,5", "", "", 1.5);
    // A negative zero is 0, which the cells of no negative numbers take.
    row("hysteresis", "en", "-0", "", "", 0.0);
    row("idle time", "de", "900", "", "", 900);
    row("gas editor", "de", "0.05", "Intensity", separator, 0.072);
    row("gas editor", "de", "1001", "Intensity", "\"%1\" lies outside 0 to 1000", 0.072);
    row("gas editor", "de", "0,05", "", "", 0.05);
    row("gas editor", "en", "5e-3", "", "", 0.005);
    row("gas editor", "de", "-0", "", "", 0.0);
    row("spectrum import", "de", "2", "Intensity", "\"%1\" lies outside -0,001 to 1", 0.25);
    row("spectrum import", "de", "0,5", "", "", 0.5);
    // The mass table edits its factor in a spin box of 0.01 to 100 with two
    // decimals: every key typed stands, and a text the box does not take is
    // refused with its reason, where the box dropped the key (150 read 15).
    row("mass table", "de", "1,5x", "Scaling Factor", noNumber, 1.0);
    row("mass table", "de", "abc", "Scaling Factor", noNumber, 1.0);
    row("mass table", "de", "", "Scaling Factor", empty, 1.0);
    row("mass table", "de", "1.5", "Scaling Factor", separator, 1.0);
    row("mass table", "en", "1,5", "Scaling Factor", separator, 1.0);
    row("mass table", "de", "0", "Scaling Factor", "\"%1\" lies outside 0,01 to 100", 1.0);
    row("mass table", "de", "150", "Scaling Factor", "\"%1\" lies outside 0,01 to 100", 1.0);
    row("mass table", "en", "150", "Scaling Factor", "\"%1\" lies outside 0.01 to 100", 1.0);
    row("mass table", "de", "2,555", "Scaling Factor", "\"%1\" has more than 2 decimals", 1.0);
    row("mass table", "de", "2,5", "", "", 2.5);
}

// A text typed key by key into a table's number cell and committed with
// Return: a text that is no number the cell takes (no number at all, empty,
// with the group separator, out of the cell's range) is refused in a box
// that names the column, or the row where each row holds one quantity, and
// the cell keeps what it showed, which is what the program uses; a number
// in the locale's own form is taken.
void TestNumberFields::refusedCellText()
{
    QFETCH(QString, table);
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, refusal);
    QFETCH(double, used);
    QLocale::setDefault(localeNamed(locale));

    std::unique_ptr<Cell> cell;
    if (table == QLatin1String("mass table")) {
        cell = std::make_unique<MassTableCell>();
    } else if (table == QLatin1String("composition")) {
        cell = std::make_unique<CompositionCell>();
    } else if (table == QLatin1String("partial pressure")) {
        cell = std::make_unique<CompositionCell>(2);
    } else if (table == QLatin1String("gas editor")) {
        cell = std::make_unique<GasEditorCell>();
    } else if (table == QLatin1String("spectrum import")) {
        auto import = std::make_unique<SpectrumImportCell>();
        QVERIFY(import->ready());
        cell = std::move(import);
    } else {
        cell = std::make_unique<ConditionalOutputCell>(table == QLatin1String("idle time"));
    }
    QVERIFY(cell->item());
    cell->window()->show();
    QVERIFY(QTest::qWaitForWindowActive(cell->window()));
    const QString before = cell->item()->text();

    cell->open();
    // The cell's editor, which takes the focus in the table's viewport.
    const auto editorOpen = [&cell] {
        QWidget *focus = QApplication::focusWidget();
        return focus && cell->table()->viewport()->isAncestorOf(focus) ? focus : nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(editorOpen(), 10000);
    const QPointer<QWidget> editor = editorOpen();
    typeOver(editor, typed);
    QCOMPARE(shownNumber(editor), shown);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view hands the text over and closes the editor once the key is handled.
    QTRY_VERIFY_WITH_TIMEOUT(!editor, 10000);

    if (refusal.isEmpty()) {
        QCoreApplication::processEvents();
        QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.join(QLatin1Char('\n'))));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(m_boxes.size(), 1, 10000);
        QVERIFY2(m_boxes.first().startsWith(refusal), qPrintable(m_boxes.first()));
        QCOMPARE(cell->item()->text(), before);
    }
    QCOMPARE(cell->used(), used);
}

void TestNumberFields::refusedCellAsWindowGoes_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("road"); // a button's, or "close": the window's own close
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // how the box begins; none when empty
    QTest::addColumn<double>("kept");     // the number the window holds for the cell

    const auto row = [](const char *window, const char *road, const char *locale,
                        const char *typed, const char *refusal, double kept) {
        QTest::addRow("%s, %s, %s \"%s\"", window, road, locale, typed)
            << QString::fromLatin1(window) << QString::fromLatin1(road)
            << QString::fromLatin1(locale) << QString::fromLatin1(typed)
            << (*refusal ? QStringLiteral("Error: Invalid %1 value: \"%2\" ")
                               .arg(QLatin1String(refusal), QLatin1String(typed))
                         : QString())
            << kept;
    };
    // A road that takes the table tells the refusal over the window, which
    // stays; Cancel and the window's close go without a word.
    for (const char *locale : {"de", "en"}) {
        const char *typed = *locale == 'd' ? "0.05" : "0,07";
        row("gas editor", "ok", locale, typed, "Intensity", 0.072);
        row("gas editor", "cancel", locale, typed, "", 0.072);
        row("gas editor", "close", locale, typed, "", 0.072);
    }
    row("spectrum import", "import", "de", "0.5", "Intensity", 0.25);
    row("spectrum import", "cancel", "de", "0.5", "", 0.25);
    row("spectrum import", "close", "de", "0.5", "", 0.25);
    row("common gases", "ok", "en", "abc", "Mass", 14);
    row("common gases", "cancel", "en", "abc", "", 14);
    row("common gases", "close", "en", "abc", "", 14);
    row("composition", "apply", "en", "-1", "Sensitivity Factor", 1.0);
}

// A text a cell refuses, still in the cell's editor when the user clicks the
// window's OK, Import or Apply, its Cancel or closes it, in the program's
// real boxes: nothing ends the program, a road that takes the table tells
// the refusal in a box over the window while it stands and keeps it open,
// Cancel and the close drop the text without a box, and the window neither
// takes nor hands on anything of it.
void TestNumberFields::refusedCellAsWindowGoes()
{
    QFETCH(QString, window);
    QFETCH(QString, road);
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QFETCH(double, kept);
    QLocale::setDefault(localeNamed(locale));

    std::unique_ptr<TableWindow> subject;
    if (window == QLatin1String("gas editor")) {
        subject = std::make_unique<GasEditorWindow>();
    } else if (window == QLatin1String("spectrum import")) {
        auto import = std::make_unique<SpectrumImportWindow>();
        QVERIFY(import->ready());
        subject = std::move(import);
    } else if (window == QLatin1String("common gases")) {
        subject = std::make_unique<CommonGasesWindow>();
    } else {
        subject = std::make_unique<CompositionWindow>();
    }
    const QPointer<QWidget> shown = subject->window();
    shown->show();
    QVERIFY(QTest::qWaitForWindowActive(shown));
    QTableWidget *table = subject->table();
    table->setCurrentItem(subject->item());
    table->editItem(subject->item());
    const QPointer<QWidget> editor = table->indexWidget(table->currentIndex());
    QVERIFY(editor);
    QTRY_VERIFY_WITH_TIMEOUT(editor->hasFocus(), 10000);
    typeOver(editor, typed);

    RealBoxes boxes;
    if (road == QLatin1String("close"))
        shown->close();
    else
        QTest::mouseClick(subject->button(road), Qt::LeftButton);

    if (refusal.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(!shown || !shown->isVisible(), 10000);
        // A box posted meanwhile would show here, the closer noting it.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!boxes.shown.isEmpty(), 10000);
        QCoreApplication::processEvents();
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY2(boxes.shown.first().text.startsWith(refusal), qPrintable(boxes.texts().first()));
        QVERIFY(shown);
        QCOMPARE(boxes.shown.first().over.data(), shown.data());
        QVERIFY(shown->isVisible());
    }
    QCOMPARE(subject->accepted(), 0);
    if (shown)
        QCOMPARE(subject->used(), kept);
}

QTEST_MAIN(TestNumberFields)
#include "tst_numberfields.moc"

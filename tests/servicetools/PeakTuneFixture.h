/*
 * Sets up peak tuning on scripted RGAs for the service tool tests. PeakTuneRgas keeps one
 * logged-in instrument per series and puts its tuning values back on each call. Tuning takes such
 * an instrument by reference, enters peak tuning on a manager of its own and builds the pane on
 * it. Fetch the instrument first, and let a Tuning end before fetching again: a lost connection
 * makes PeakTuneRgas replace the object the reference points to. The free functions pick out
 * recorded lines for comparison.
 */
#pragma once

#include "common/FakeSecretStores.h"
#include "common/ScriptedRga.h"
#include "foundation/RegistryManager.h"
#include "instrument/RgaParams.h"
#include "scan/ConfigurationManager.h"
#include "servicetools/AutoPeakTunePane.h"
#include "servicetools/ManualPeakTunePane.h"
#include "servicetools/PeakTunePane.h"

#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

// The tuning values of the scripted instruments.
inline const QMap<QByteArray, QByteArray> z20Tuning
    = {{"QMF:RF:SLOPE", "1.01"}, {"QMF:RF:OFFSET", "0.5"}, {"QMF:DC:SLOPE", "0.002"},
       {"QMF:DC:OFFSET", "0.1"}, {"CAL:VALue:383", "1.5"}, {"SCAN:FILTER:ENable", "0"},
       {"QMF:TUNE:WIDTH", "0.6"}};

inline const QMap<QByteArray, QByteArray> v00Tuning
    = {{"ri", "-80"}, {"rs", "1000"}, {"di", "115"}, {"ds", "0.5"}, {"ce", "1"}};

// Searches all levels below the parent and returns null when no child has both this type and this
// object name.
template<typename T> inline T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// The titles of the message boxes the pane has opened.
inline QStringList boxTitles(QWidget *pane)
{
    QStringList titles;
    for (const QMessageBox *box : pane->findChildren<QMessageBox *>())
        titles << box->windowTitle();
    return titles;
}

inline QByteArrayList linesStartingWith(const QByteArrayList &lines, const QByteArray &prefix)
{
    QByteArrayList found;
    for (const QByteArray &line : lines) {
        if (line.startsWith(prefix))
            found << line;
    }
    return found;
}

// The lines that change a setting: queries left out.
inline QByteArrayList setLines(const QByteArrayList &lines)
{
    QByteArrayList sets;
    for (const QByteArray &line : lines) {
        // A question mark anywhere marks a query: "QMF:TUNE:RESULTS?" is dropped and
        // "QMF:TUNE:WIDTH 0.8" is kept.
        if (!line.contains('?'))
            sets << line;
    }
    return sets;
}

// Peak tuning entered on the run controller of a scripted RGA, with the
// pane built on it.
struct Tuning
{
    explicit Tuning(ScriptedRga &rga)
        : rga(rga)
        , registry(std::make_unique<MemorySecretStore>(&vault))
        , manager(&rga.proxy, &registry)
    {
        manager.enterPeakTuning();
        // Drops what entering the mode has recorded. Lines caused by building the pane come later
        // and stay.
        rga.clearTranscript();
        pane = std::make_unique<PeakTunePane>(&rga.proxy, &manager);
        pane->resize(340, 700);
    }
    // All four: an attempt takes whichever values have arrived, so one known
    // value does not mean the others are.
    bool initialKnown() const
    {
        // A value not yet reported lies below this limit, while a real one such as -80 for ri lies
        // above it.
        return pane->initialRi() > -999.0 && pane->initialRs() > -999.0
            && pane->initialDi() > -999.0 && pane->initialDs() > -999.0;
    }
    QString preScan()
    {
        QString errMsg;
        // The slots write their refusal into errMsg by reference during the emit, so it is
        // complete on return. An empty text means the check passed.
        Q_EMIT manager.preScanCheckRequested(errMsg);
        return errMsg;
    }
    ManualPeakTunePane *manual() const { return pane->manualPane(); }
    AutoPeakTunePane *autoPane() const { return pane->autoPane(); }
    QDoubleSpinBox *shift(const char *name) const { return child<QDoubleSpinBox>(manual(), name); }
    QPushButton *button(const char *name) const { return child<QPushButton>(pane.get(), name); }

    // The order of the members matters: the registry needs the vault, the manager needs the
    // registry and the pane needs the manager. Destruction runs the other way, so the pane goes
    // first.
    ScriptedRga &rga;
    SecretVault vault;
    RegistryManager registry;
    ConfigurationManager manager;
    std::unique_ptr<PeakTunePane> pane;
};

// A scripted series Z20 and a scripted series V00 RGA, logged in once and
// given their tuning values again for every test.
struct PeakTuneRgas
{
    ScriptedRga &z20()
    {
        if (!m_z20 || !m_z20->proxy.isRgaConnected()) {
            m_z20 = std::make_unique<ScriptedRga>(z20Id, z20Tuning);
            if (!m_z20->login())
                qFatal("the scripted series Z20 RGA did not log in");
        }
        // An earlier test may have changed these values. They are restored in the script first and
        // queried afterwards, so that the replies carry the restored ones.
        for (auto it = z20Tuning.cbegin(); it != z20Tuning.cend(); ++it)
            m_z20->script.values[it.key()] = it.value();
        for (const char *key : {"QMF:RF:SLOPE", "QMF:RF:OFFSET", "QMF:DC:SLOPE", "QMF:DC:OFFSET",
                                "SCAN:FILTER:ENable", "QMF:TUNE:WIDTH"})
            m_z20->proxy.rga()->sendQueryCommand(key);
        // The calibration value has a request of its own and is therefore not in the list above.
        m_z20->proxy.reqCalValue(383);
        if (!m_z20->settle())
            qFatal("the scripted series Z20 RGA did not settle");
        // Cleared only after settling; otherwise the queries above would show up in the test's
        // transcript.
        m_z20->clearTranscript();
        return *m_z20;
    }

    ScriptedRga &v00()
    {
        if (!m_v00 || !m_v00->proxy.isRgaConnected()) {
            m_v00 = std::make_unique<ScriptedRga>(v00Id, v00Tuning);
            if (!m_v00->login())
                qFatal("the scripted series V00 RGA did not log in");
        }
        for (auto it = v00Tuning.cbegin(); it != v00Tuning.cend(); ++it) {
            // The V00 script keeps its values in a map of its own. Each is stored before its query
            // goes out.
            m_v00->v00Values[it.key()] = it.value();
            m_v00->proxy.rga()->sendQueryCommand(it.key());
        }
        if (!m_v00->settle())
            qFatal("the scripted series V00 RGA did not settle");
        m_v00->clearTranscript();
        return *m_v00;
    }

    std::unique_ptr<ScriptedRga> m_z20;
    std::unique_ptr<ScriptedRga> m_v00;
};

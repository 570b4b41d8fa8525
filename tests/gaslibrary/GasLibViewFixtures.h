#pragma once

#include "GasLibViewSupport.h"
#include "GasLibrary.h"
#include "MassData.h"
#include "foundation/Prompts.h"
#include "scanplots/ScanPlotHost.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QString>
#include <QStringList>

// A gas with its fragments, given as mass and intensity pairs.
inline MassData makeGas(const QString &name, const QList<QPair<int, double>> &fragments,
                        double mw = 0.0, const QString &formula = QString(), double senFactor = 1.0)
{
    MassData gas;
    gas.name = name;
    gas.mw = mw;
    gas.formula = formula;
    gas.senFactor = senFactor;
    for (const auto &[mass, intensity] : fragments)
        gas.addFragment(mass, intensity);
    return gas;
}

// Writes the gases as a library file; false when it cannot be written.
inline bool writeLibrary(const QString &path, const QList<MassData> &gases)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    GasLibrary library(path);
    for (const MassData &gas : gases)
        library.appendSpecies(gas);
    return library.save() == gases.size();
}

// The names of a library file's gases in file order; {"<unreadable>"} when
// it cannot be read.
inline QStringList libraryNames(const QString &path)
{
    GasLibrary library(path);
    if (library.load() < 0)
        return {QStringLiteral("<unreadable>")};
    QStringList names;
    for (const MassData *gas : library.species())
        names << gas->name;
    return names;
}

// Answers the gas library's blocking message boxes and records them as
// "title|text"; questions take the next answer (OK when none is left), true
// taking the first button (OK, Yes or Close).
class MessageRecorder
{
public:
    MessageRecorder()
    {
        Prompts::setChoiceBox([this](QWidget *, Prompts::Choice &box) {
            seen << QStringLiteral("%1|%2").arg(box.title, box.text);
            icons << box.icon;
            if (box.buttons.size() < 2)
                return 0;
            ++questions;
            return answers.isEmpty() || answers.takeFirst() ? 0 : 1;
        });
    }
    ~MessageRecorder() { Prompts::setChoiceBox({}); }
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    QStringList seen;
    QList<QMessageBox::Icon> icons;
    QList<bool> answers;
    int questions = 0;
};

// The program around the gas library's windows, reduced to its preferences.
class PreferencesHost : public ScanPlotHost
{
public:
    explicit PreferencesHost(Preferences *preferences)
        : m_preferences(preferences)
    {
        ScanPlotHost::setInstance(this);
    }
    ~PreferencesHost() override { ScanPlotHost::setInstance(nullptr); }

    QWidget *dialogParent() const override { return nullptr; }
    Preferences *preferences() const override { return m_preferences; }
    RgaParams *rgaParams() const override { return nullptr; }
    QSharedPointer<QMap<int, int>> ssQueryOpts() const override { return {}; }
    QString lastDataFileLocation() const override { return {}; }
    QString commonGasNameAt(double, double) const override { return {}; }

private:
    Preferences *m_preferences;
};

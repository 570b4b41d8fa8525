#pragma once

#include "GasLibViewSupport.h"
#include "GasLibrary.h"
#include "MassData.h"
#include "foundation/Prompts.h"
#include "scanplots/ScanPlotHost.h"

#include <QDir>
#include <QFile>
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

// Every field of the library's gases that the library file keeps, a line a
// gas in list order: a library read back compares with the one saved.
inline QStringList gasFields(const GasLibrary &library)
{
    QStringList lines;
    for (const MassData *gas : library.species()) {
        QStringList fields {gas->name,
                            gas->cas,
                            gas->formula,
                            QString::number(gas->mw),
                            QString::number(gas->senFactor),
                            QString::number(gas->prFactor),
                            gas->comment};
        for (qsizetype i = 0; i < gas->masses.size(); ++i)
            fields << QStringLiteral("%1:%2").arg(gas->masses.at(i)).arg(gas->intensities.value(i), 0, 'f', 6);
        lines << fields.join(QLatin1Char('|'));
    }
    return lines;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the user is told after a legacy text library was saved as the
// library file beside it.
inline QString savedBesideText(const QString &legacy, const QString &json, bool preferencesFollow)
{
    return QStringLiteral("Information|The legacy gas library '%1' cannot hold every field of the "
                          "gases: they were saved as '%2', and '%1' was left as it was.\n")
               .arg(legacy, json)
        + (preferencesFollow
               ? QStringLiteral("The preferences now name '%1' as the gas library file.").arg(json)
               : QStringLiteral("Notes: To use the new Gas Library data file, you have to "
                                "specify it in the Preferences > Data > Gas Library."));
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

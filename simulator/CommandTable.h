#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace sim {

// One command of a simulated instrument: its value range, its value after a
// reset and how the session treats it.
struct CommandSpec
{
    double min = 0;
    double max = 0;
    double defaultValue = 0;
    quint8 settable = 0;
    quint8 realValued = 0;
    quint8 queryable = 0;
    quint8 fourthFlag = 0; // carried for completeness; nothing reads it
    quint8 repliesStatus = 0;
};

// The vocabulary of one simulated instrument, ordered by the UTF-16 code units
// of the names: the name resolver walks it in that order.
class CommandTable
{
public:
    // Adds rows that share one range, default and flag set. The flags are five
    // characters in field order: S, R, Q, F, B, or '-' for a clear flag.
    void add(const QStringList &names, double min, double max, double defaultValue,
             const char *flags);

    bool contains(const QString &name) const { return m_entries.contains(name); }
    // An absent name yields an entry whose fields are all 0.
    CommandSpec spec(const QString &name) const { return m_entries.value(name); }
    const QMap<QString, CommandSpec> &entries() const { return m_entries; }
    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    void remove(const QString &name) { m_entries.remove(name); }
    void insert(const QString &name, const CommandSpec &spec) { m_entries.insert(name, spec); }

private:
    QMap<QString, CommandSpec> m_entries;
};

// "xv:1" .. "xv:10" and the like.
QStringList indexedNames(const QString &stem, int first, int last);

// A name with the numeric values of its state preset.
using HyvPreset = QList<QPair<QString, int>>;

// The companion tables of a simulated instrument.
struct CommandVocabulary
{
    CommandTable table;
    QMap<QString, QString> aliases; // short-command name -> command-tree partner
    QSet<QString> noArgumentCommands;
    QSet<QString> starDefaultCommands;
    QStringList factoryTuneNames;
    QSet<QString> statusCommands;
    QSet<QString> scanCommands;
    QStringList eventRegisterNames;
    HyvPreset hyvStartPreset;
    HyvPreset hyvStopPreset;
    HyvPreset hyvSleepPreset;
    HyvPreset hyvBakePreset;
    QList<int> hyvAutoSequenceModes;
    QList<int> hyvBakeActiveStates;
    QList<int> hyvPumpTransitionStates;

    // The first short-command name whose partner is the given tree name.
    QString aliasOfTreeName(const QString &treeName) const;
};

// Echolab's full vocabulary: short commands, command trees and HYV commands.
CommandVocabulary echolabVocabulary();

// Rows that the closed-ion-source variant lacks, and those the other variants lack.
QStringList cisRemovedCommands();
QStringList nonCisRemovedCommands();

} // namespace sim

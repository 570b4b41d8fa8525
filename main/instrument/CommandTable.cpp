/*
 * Builds the adapter's command table and keeps one index of registered commands for the masking
 * and reach checks. Registration turns table rows into CommandWords, split into levels for a colon
 * tree, and files them under short upper-case lookup keys; secret rows also feed the lists of
 * secrets and of secret names. Registering and reading take the same mutex, and the readers return
 * lists by value, so callers use them after the lock is released.
 */
#include "instrument/CommandTable.h"

#include "foundation/EnumTexts.h"
#include "instrument/CommandRows.h"

#include <QHash>
#include <QMutex>
#include <QSet>

QList<QByteArray> commandTableKeys(const CommandTable *table)
{
    return table ? table->keys() : QList<QByteArray>();
}

const CommandTable &qrnCommandTable()
{
    using namespace CommandRows;
    static const CommandTable table = [] {
        CommandTable t;
        const int z = CmdInfo::ZBlank;
        t.insert("ZQID", entry(0, 0, 0, Q, Nil, Txt, z, "QRN ID"));
        t.insert("ZPNM", entry(0, 0, 0, SQ, Nil, Txt, z, "Username"));
        t.insert("ZPPW", entry(0, 0, 0, SQ, Nil, Txt, z, "Password"));
        t.insert("ZPDN", entry(0, 0, 0, SQ, Nil, Txt, z, "Device Name"));
        t.insert("id", entry(0, 0, 0, Q, Nil, Txt, z, "RGA ID"));
        // Marking follows the inserts because it looks rows up by key: a missing row asserts in a
        // debug build and is otherwise left unmarked.
        markSecret(t, {"ZPNM", "ZPPW"});
        markReach(t, {"ZPNM", "ZPPW", "ZPDN"});
        return t;
    }();
    return table;
}

namespace {

// What a line's first letters are looked up by: the first three letters of
// a command's first level, upper-cased, in its long and its short form (or
// all of it when shorter). A level a user types, whole, short or cut to
// three letters or more, begins with one of them.
QList<QByteArray> lookupKeys(const CommandWord &command)
{
    const QByteArray first = command.levels.isEmpty() ? command.mnemonic : command.levels.first();
    QList<QByteArray> keys {first.left(3).toUpper()};
    if (!command.shortLevels.isEmpty()) {
        // Both forms may begin with the same three letters; a second equal key would file the
        // command twice in one list.
        const QByteArray shortKey = command.shortLevels.first().left(3).toUpper();
        if (!keys.contains(shortKey))
            keys << shortKey;
    }
    return keys;
}

struct TableRegistry
{
    QMutex mutex;
    QSet<const CommandTable *> tables;
    // The words listed, as "secret reach syntax mnemonic".
    QSet<QByteArray> listed;
    QList<CommandWord> secrets;
    QList<SecretName> secretNames;
    // Every command by its lookup keys, so that a line is read against the
    // few commands it may name rather than all of them.
    QHash<QByteArray, CommandWords> byKey;

    // Takes no lock itself: the caller holds the mutex, which is not recursive, or is still
    // building the registry. Rows are read once, so one put into a table afterwards stays unknown
    // here.
    void add(const CommandTable &table)
    {
        if (tables.contains(&table))
            return;
        tables.insert(&table);
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            // Flags and syntax are part of the identity: a mnemonic secret in one table and plain
            // in another is listed as both, while equal rows of two tables are listed once.
            const QByteArray word = QByteArray::number(it->secret) + ' '
                + QByteArray::number(it->reach) + ' ' + QByteArray::number(it->syntax) + ' '
                + it.key();
            if (listed.contains(word))
                continue;
            listed.insert(word);
            CommandWord command {it.key(), it->syntax, {}, {}, it->reach};
            if (it->syntax == CmdInfo::TreeBlank) {
                command.levels = it.key().split(':');
                for (const QByteArray &level : std::as_const(command.levels))
                    command.shortLevels << shortMnemonic(level);
            }
            if (it->secret) {
                secrets.append(command);
                addSecretNames(command);
            }
            for (const QByteArray &key : lookupKeys(command)) {
                CommandWords &words = byKey[key];
                (it->secret ? words.secrets : words.others).append(command);
            }
        }
    }

    // A name can be one secret's cut and another's full name; whole then ends up set whichever
    // comes first.
    void addSecretName(const QByteArray &name, bool whole)
    {
        for (SecretName &known : secretNames) {
            if (known.name == name) {
                known.whole = known.whole || whole;
                return;
            }
        }
        secretNames.append({name, whole});
    }

    void addSecretNames(const CommandWord &secret)
    {
        const QByteArray last = (secret.levels.isEmpty() ? secret.mnemonic : secret.levels.last())
                                    .toUpper();
        addSecretName(last, true);
        if (!secret.shortLevels.isEmpty())
            addSecretName(secret.shortLevels.last().toUpper(), false);
        // ZPNM gives the cut ZPN and ZPPW gives ZPP; a name of three letters or fewer gives none.
        for (qsizetype n = 3; n < last.size(); ++n)
            addSecretName(last.left(n), false);
    }
};

// Built on the first call, so static initializers that hand over tables find it ready in whatever
// order they run.
TableRegistry &tableRegistry()
{
    // Never destroyed: a line may be logged while the program's statics go.
    static TableRegistry *registry = [] {
        auto *made = new TableRegistry;
        made->add(qrnCommandTable());
        return made;
    }();
    return *registry;
}

} // namespace

bool registerCommandTables(std::initializer_list<const CommandTable *> tables)
{
    TableRegistry &registry = tableRegistry();
    const QMutexLocker lock(&registry.mutex);
    for (const CommandTable *table : tables)
        registry.add(*table);
    return true;
}

CommandWords registeredCommandWords(QByteArrayView firstLevel)
{
    TableRegistry &registry = tableRegistry();
    const QMutexLocker lock(&registry.mutex);
    CommandWords found;
    const QByteArray typed = firstLevel.first(std::min<qsizetype>(3, firstLevel.size()))
                                 .toByteArray()
                                 .toUpper();
    // Keys may be shorter than three letters, so each beginning is tried: "idx" looks up I, ID and
    // IDX, and finds the command id under ID.
    for (qsizetype n = 1; n <= typed.size(); ++n) {
        const auto words = registry.byKey.constFind(typed.left(n));
        if (words == registry.byKey.cend())
            continue;
        found.secrets += words->secrets;
        found.others += words->others;
    }
    return found;
}

QList<CommandWord> registeredSecrets()
{
    TableRegistry &registry = tableRegistry();
    const QMutexLocker lock(&registry.mutex);
    return registry.secrets;
}

QList<SecretName> registeredSecretNames()
{
    TableRegistry &registry = tableRegistry();
    const QMutexLocker lock(&registry.mutex);
    return registry.secretNames;
}

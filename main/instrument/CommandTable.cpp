#include "instrument/CommandTable.h"

#include "foundation/EnumTexts.h"
#include "instrument/CommandRows.h"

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
        markSecret(t, {"ZPNM", "ZPPW"});
        return t;
    }();
    return table;
}

namespace {

struct TableRegistry
{
    QMutex mutex;
    QSet<const CommandTable *> tables;
    // The words listed, as "secret syntax mnemonic".
    QSet<QByteArray> listed;
    CommandWords words;

    void add(const CommandTable &table)
    {
        if (tables.contains(&table))
            return;
        tables.insert(&table);
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            const QByteArray word = QByteArray::number(it->secret) + ' '
                + QByteArray::number(it->syntax) + ' ' + it.key();
            if (listed.contains(word))
                continue;
            listed.insert(word);
            CommandWord command {it.key(), it->syntax, {}, {}};
            if (it->syntax == CmdInfo::TreeBlank) {
                command.levels = it.key().split(':');
                for (const QByteArray &level : std::as_const(command.levels))
                    command.shortLevels << shortMnemonic(level);
            }
            (it->secret ? words.secrets : words.others).append(command);
        }
    }
};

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

CommandWords registeredCommandWords()
{
    TableRegistry &registry = tableRegistry();
    const QMutexLocker lock(&registry.mutex);
    return registry.words;
}

/*
 * Decodes status values through Qt's enum meta-data: statusEnum() finds an enumeration,
 * matchingKeys() collects its keys, and the text functions join them. An enumeration that is not
 * found yields an empty text and a sum of 0.
 */
#include "instrument/StatusEnums.h"

#include <QStringList>

const int z20GlobalStatusMask = 1023;
// Entry 0 belongs to Communications: 12704 = 32 + 128 + 256 + 4096 + 8192, from Command_Timeout to
// Procedure_Fail.
const QList<int> z20RequiredEventEnables = {12704, 51198, 15, 1, 65, 141, 224, 31, 33007, 39};
// A copy of the list above, which must stay defined first because initialisation follows
// definition order.
QList<int> currentEventEnableMasks = z20RequiredEventEnables;
const QList<int> z20CemVoltageReadBackBits = {8, 32, 64, 256, 512};
const QList<int> z20EmissionReadBackBits = {2, 32, 64, 128, 256, 512};

QMetaEnum statusEnum(const QMetaObject &ns, const char *name)
{
    const int index = ns.indexOfEnumerator(name);
    return index < 0 ? QMetaEnum() : ns.enumerator(index);
}

static QStringList matchingKeys(const QMetaEnum &enumeration, int value)
{
    QStringList keys;
    if (!enumeration.isValid())
        return keys;
    for (int i = 0; i < enumeration.keyCount(); ++i) {
        const int bits = enumeration.value(i);
        if (bits != 0 && (value & bits) == bits)
            keys << QString::fromLatin1(enumeration.key(i));
    }
    return keys;
}

QString statusKeysText(const QMetaEnum &enumeration, int value)
{
    return matchingKeys(enumeration, value).join(QLatin1Char('|'));
}

QString statusKeysTextReversed(const QMetaEnum &enumeration, int value)
{
    QStringList keys = matchingKeys(enumeration, value);
    std::reverse(keys.begin(), keys.end());
    return keys.join(QLatin1Char('|'));
}

int statusEnumSum(const QMetaEnum &enumeration)
{
    int sum = 0;
    for (int i = 0; i < enumeration.keyCount(); ++i)
        sum += enumeration.value(i);
    return sum;
}

#include "instrument/DeviceParams.h"

#include "foundation/EnumTexts.h"

#include <QJsonValue>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

DeviceParams::DeviceParams(QObject *parent)
    : QObject(parent)
{
}

void DeviceParams::settingsReport(QStringList &) const
{
}

QString DeviceParams::valueAsString(const QByteArray &mnemonic) const
{
    return QString::fromUtf8(m_values.value(mnemonic));
}

int DeviceParams::valueAsInt(const QByteArray &mnemonic, int defaultValue) const
{
    bool ok = false;
    const int result = m_values.value(mnemonic).toInt(&ok, 10);
    return ok ? result : defaultValue;
}

double DeviceParams::valueAsDouble(const QByteArray &mnemonic, double defaultValue) const
{
    bool ok = false;
    const double result = m_values.value(mnemonic).toDouble(&ok);
    // "nan" and "inf" parse, but are no reading.
    return ok && std::isfinite(result) ? result : defaultValue;
}

bool DeviceParams::valueAsBool(const QByteArray &mnemonic) const
{
    bool ok = false;
    const int result = m_values.value(mnemonic).toInt(&ok, 10);
    return ok && result == 1;
}

void DeviceParams::setValue(const QByteArray &mnemonic, const QByteArray &value)
{
    auto it = m_values.find(mnemonic);
    if (it != m_values.end() && *it != value)
        *it = value;
}

void DeviceParams::setIntValue(const QByteArray &mnemonic, int value)
{
    auto it = m_values.find(mnemonic);
    if (it == m_values.end())
        return;
    bool ok = false;
    const int stored = it->toInt(&ok, 10);
    if (!ok || stored != value)
        *it = QByteArray::number(value);
}

void DeviceParams::insertValue(const QByteArray &mnemonic, const QByteArray &value)
{
    m_values.insert(mnemonic, value);
}

void DeviceParams::addKeys(const QByteArrayList &mnemonics)
{
    for (const QByteArray &mnemonic : mnemonics)
        m_values.insert(mnemonic, QByteArray());
}

void DeviceParams::setValues(const QMap<QByteArray, QByteArray> &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        m_values.insert(it.key(), it.value());
}

void DeviceParams::clearValue(const QByteArray &mnemonic)
{
    auto it = m_values.find(mnemonic);
    if (it != m_values.end())
        it->clear();
}

void DeviceParams::clearValues()
{
    for (QByteArray &value : m_values)
        value.clear();
}

static bool isPlainText(const QByteArray &value)
{
    if (value.contains('\0'))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(value);
    return !decoder.hasError();
}

void DeviceParams::toJson(QJsonObject &json, bool includeEmpty) const
{
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        if (!includeEmpty && it->isEmpty())
            continue;
        if (m_excludedKeys.contains(it.key()))
            continue;
        // Raw readings would be cut at a NUL or mangled; they are no settings.
        if (!isPlainText(*it))
            continue;
        json.insert(QString::fromUtf8(it.key()), QString::fromUtf8(*it));
    }
    json.insert(QStringLiteral("rtti"), rtti());
}

void DeviceParams::fromJson(const QJsonObject &json)
{
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        // UTF-8, the encoding toJson read the bytes with, so that texts
        // beyond ASCII come back unchanged.
        m_values.insert(it.key().toLatin1(), it.value().toString().toUtf8());
    }
}

namespace {

// The mnemonics that carry a login or password, each with the parts of its
// name that a line typed for it holds in whatever spelling, mistyped ones
// too: a line that holds one of them shows nothing after it.
struct SecretName
{
    QByteArray mnemonic;
    QByteArrayList marks;
};

const QList<SecretName> &secretNames()
{
    static const QList<SecretName> names = {
        {"ETHernet:PASSWORD", {"PAS", "WORD"}},
        {"ETHernet:LOGIN", {"LOGIN"}},
        {"ZPPW", {"PW"}},
        {"ZPNM", {"ZPNM"}},
    };
    return names;
}

// Whether word names mnemonic as a driver reads a typed command: level by
// level, in the level's long or short form, in any case.
bool spells(const QByteArray &word, const QByteArray &mnemonic)
{
    const QByteArrayList typed = word.split(':');
    const QByteArrayList levels = mnemonic.split(':');
    if (typed.size() != levels.size())
        return false;
    for (qsizetype i = 0; i < levels.size(); ++i) {
        if (typed[i].compare(levels[i], Qt::CaseInsensitive) != 0
            && typed[i].compare(shortMnemonic(levels[i]), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

bool spellsSecret(const QByteArray &word)
{
    return std::any_of(secretNames().cbegin(), secretNames().cend(),
                       [&word](const SecretName &name) { return spells(word, name.mnemonic); });
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Where the secret of line begins, or -1 when the line holds none.
qsizetype secretStart(const QByteArray &line)
{
    qsizetype begin = 0;
    while (begin < line.size() && isBlank(line.at(begin)))
        ++begin;
    // The command word: four letters for the analyzer's and the adapter's
    // "Z" commands, whose value may follow without a blank; else up to a
    // blank or a query mark.
    qsizetype end = begin;
    const bool zCommand = begin < line.size() && (line.at(begin) == 'Z' || line.at(begin) == 'z')
        && line.size() - begin >= 4 && spellsSecret(line.mid(begin, 4));
    if (zCommand) {
        end = begin + 4;
    } else {
        while (end < line.size() && !isBlank(line.at(end)) && line.at(end) != '?')
            ++end;
    }
    if (zCommand || spellsSecret(line.mid(begin, end - begin))) {
        while (end < line.size() && (isBlank(line.at(end)) || line.at(end) == '?'))
            ++end;
        return end < line.size() ? end : -1;
    }
    // A spelling no driver takes: nothing after the first part that reads
    // like a secret's name.
    const QByteArray upper = line.toUpper();
    qsizetype start = -1;
    for (const SecretName &name : secretNames()) {
        for (const QByteArray &mark : name.marks) {
            const qsizetype at = upper.indexOf(mark);
            if (at >= 0 && (start < 0 || at + mark.size() < start))
                start = at + mark.size();
        }
    }
    return start >= 0 && start < line.size() ? start : -1;
}

} // namespace

bool isSecretMnemonic(const QByteArray &mnemonic)
{
    return std::any_of(secretNames().cbegin(), secretNames().cend(),
                       [&mnemonic](const SecretName &name) { return name.mnemonic == mnemonic; });
}

QByteArray maskedLine(const QByteArray &line)
{
    const qsizetype start = secretStart(line);
    if (start < 0)
        return line;
    return line.left(start) + QByteArray(line.size() - start, '*');
}

QString maskedLine(const QString &line)
{
    const QByteArray typed = line.toLatin1();
    const QByteArray masked = maskedLine(typed);
    return masked == typed ? line : QString::fromLatin1(masked);
}

QByteArray maskedReply(const QByteArray &key, const QByteArray &value)
{
    return isSecretMnemonic(key) ? QByteArray(value.size(), '*') : value;
}

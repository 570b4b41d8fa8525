#include "instrument/DeviceParams.h"

#include <QJsonValue>
#include <QStringDecoder>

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

bool isSecretMnemonic(const QByteArray &mnemonic)
{
    static const QByteArrayList secrets = {"ETHernet:PASSWORD", "ETHernet:LOGIN", "ZPPW", "ZPNM"};
    return secrets.contains(mnemonic);
}

QByteArray maskedCommandLine(const QByteArray &mnemonic, const QByteArray &line)
{
    if (!isSecretMnemonic(mnemonic))
        return line;
    const int start = line.indexOf(mnemonic);
    if (start < 0)
        return QByteArray("***");
    int argument = start + mnemonic.size();
    while (argument < line.size() && (line.at(argument) == '?' || line.at(argument) == ' '))
        ++argument;
    QByteArray masked = line.left(argument);
    if (argument < line.size())
        masked += "***";
    return masked;
}

QByteArray maskedTypedLine(const QByteArray &line)
{
    // Fragments of every spelling of a password or login mnemonic.
    static const QByteArrayList names = {"PAS", "PW", "WORD", "LOGIN", "ZPNM"};
    const QByteArray upper = line.toUpper();
    qsizetype end = -1;
    for (const QByteArray &name : names) {
        const qsizetype at = upper.indexOf(name);
        if (at >= 0 && (end < 0 || at + name.size() < end))
            end = at + name.size();
    }
    if (end < 0 || end >= line.size())
        return line;
    return line.left(end) + "***";
}

#include "instrument/DeviceParams.h"

#include "foundation/EnumTexts.h"
#include "instrument/CommandTable.h"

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

// How a line names a command, as a user types it. A colon tree's command
// ("ETHernet:PASSWORD") is named level by level, each level in its long or
// short form or by any beginning of its long form of three letters or more,
// in any case, with or without a leading colon, its value after a blank, a
// tab or nothing; a four-letter "Z" command or a series V00 one by its
// letters in any case, its value after them with or without a blank (a
// driver reads those letters, so "ZPPU1" is the pressure unit, not "ZPP"
// and a value), or by a beginning of three letters or more, its value after
// a blank or a tab ("ZPP x" names the password as much as the unit, and is
// read for the secret).
//
// A line whose command word names a secret has its value masked. One that
// names a command of a table that is no secret is shown as it stands,
// whatever its value holds, but for a value that runs on into a secret's
// command: after a semicolon, where the instrument reads a command of its
// own, what follows is read as a line of its own; after a blank, from the
// value of a secret named in full ("SCAN:RATE 5 ETH:PASS Wz9").
//
// A line that names no command of any table is refused, and loses nothing
// its user needs by a mask: it is masked from the first word after any word
// that names a secret (its last level, or its code, in any spelling: "ETH
// PASS x", "EHT:LOGIN x", "::ETH:PASS x"), whatever separates the words and
// whatever the earlier levels hold, and from where a value runs into a
// secret's name ("ETHernet:PASSWORDWz9", "EHT:PASSWORDWz9"), or into its
// code cut to three letters at the line's head ("ZPNadmin"). A colon tree
// that names a secret in all its levels but one has its value masked
// ("ETHernet:PSASWORD x"). A query's mark stays in every case.

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool sameLetters(QByteArrayView typed, QByteArrayView name)
{
    return typed.size() == name.size() && typed.compare(name, Qt::CaseInsensitive) == 0;
}

bool spellsLevel(QByteArrayView typed, const QByteArray &level, const QByteArray &shortLevel)
{
    if (typed.isEmpty())
        return false;
    if (sameLetters(typed, level) || sameLetters(typed, shortLevel))
        return true;
    return typed.size() >= 3 && typed.size() < level.size()
        && sameLetters(typed, QByteArrayView(level).first(typed.size()));
}

// A line taken apart at its command word: after blanks and a leading colon,
// up to a blank, a tab or a query mark; a colon tree's levels in it.
struct TypedLine
{
    QByteArrayView text;
    qsizetype head = 0;
    qsizetype wordEnd = 0;
    // Where each level of the word begins.
    QList<qsizetype> levelStarts;

    explicit TypedLine(QByteArrayView line)
        : text(line)
    {
        // Blanks and colons before the word, in any number (": ETH:PASS").
        while (head < text.size() && (isBlank(text[head]) || text[head] == ':'))
            ++head;
        wordEnd = head;
        levelStarts << head;
        while (wordEnd < text.size() && !isBlank(text[wordEnd]) && text[wordEnd] != '?') {
            if (text[wordEnd] == ':')
                levelStarts << wordEnd + 1;
            ++wordEnd;
        }
    }

    QByteArrayView level(qsizetype i) const
    {
        const qsizetype end = i + 1 < levelStarts.size() ? levelStarts[i + 1] - 1 : wordEnd;
        return text.sliced(levelStarts[i], end - levelStarts[i]);
    }
};

// Where the value begins when the line's command word names the command;
// -1 when it does not.
qsizetype valueAfterName(const TypedLine &line, const CommandWord &command)
{
    if (command.syntax != CmdInfo::TreeBlank) {
        const qsizetype end = line.head + command.mnemonic.size();
        if (end <= line.text.size()
            && sameLetters(line.text.sliced(line.head, command.mnemonic.size()), command.mnemonic))
            return end;
        // Cut to three letters or more, its value after a blank or a tab.
        const QByteArrayView word = line.level(0);
        return line.levelStarts.size() == 1 && word.size() >= 3
                && word.size() < command.mnemonic.size()
                && sameLetters(word, QByteArrayView(command.mnemonic).first(word.size()))
            ? line.wordEnd
            : -1;
    }
    if (line.levelStarts.size() != command.levels.size())
        return -1;
    for (qsizetype i = 0; i < command.levels.size(); ++i) {
        if (!spellsLevel(line.level(i), command.levels[i], command.shortLevels[i]))
            return -1;
    }
    return line.wordEnd;
}

// Where the value begins when the line reads as a colon tree command's name
// with the value run into its last level: after the shortest name of that
// level the line goes on with; -1 when it does not read so.
qsizetype valueRunIntoName(const TypedLine &line, const CommandWord &command)
{
    if (command.syntax != CmdInfo::TreeBlank) {
        // Its letters cut to three or more, the value straight after them.
        for (qsizetype n = 3; n < command.mnemonic.size(); ++n) {
            if (line.head + n < line.text.size()
                && sameLetters(line.text.sliced(line.head, n),
                               QByteArrayView(command.mnemonic).first(n)))
                return line.head + n;
        }
        return -1;
    }
    const qsizetype last = command.levels.size() - 1;
    if (line.levelStarts.size() <= last)
        return -1;
    for (qsizetype i = 0; i < last; ++i) {
        if (!spellsLevel(line.level(i), command.levels[i], command.shortLevels[i]))
            return -1;
    }
    const qsizetype start = line.levelStarts[last];
    const qsizetype longest = std::min(command.levels[last].size(), line.text.size() - start);
    for (qsizetype n = 1; n <= longest; ++n) {
        if (spellsLevel(line.text.sliced(start, n), command.levels[last], command.shortLevels[last]))
            return start + n;
    }
    return -1;
}

// Where the value begins when the line's colon tree names the secret in all
// its levels but one; -1 when it does not.
qsizetype valueAfterNearName(const TypedLine &line, const CommandWord &secret)
{
    if (secret.syntax != CmdInfo::TreeBlank || secret.levels.size() < 2
        || line.levelStarts.size() != secret.levels.size())
        return -1;
    qsizetype misspelt = 0;
    for (qsizetype i = 0; i < secret.levels.size(); ++i) {
        if (!spellsLevel(line.level(i), secret.levels[i], secret.shortLevels[i]))
            ++misspelt;
    }
    return misspelt <= 1 ? line.wordEnd : -1;
}

// What of a value that begins at at is masked: all of it but the blanks
// before it; after a query mark, what the query is given. -1 for none.
qsizetype maskFrom(QByteArrayView line, qsizetype at)
{
    while (at < line.size() && isBlank(line[at]))
        ++at;
    if (at < line.size() && line[at] == '?') {
        ++at;
        while (at < line.size() && isBlank(line[at]))
            ++at;
    }
    return at < line.size() ? at : -1;
}

qsizetype earliest(qsizetype a, qsizetype b)
{
    return a < 0 || (b >= 0 && b < a) ? b : a;
}

// What separates the words of a line no table takes.
bool separatesWords(char c)
{
    return isBlank(c) || c == ':' || c == ';' || c == ',' || c == '?' || c == '=';
}

bool startsWithLetters(QByteArrayView text, QByteArrayView name)
{
    return text.size() >= name.size() && sameLetters(text.first(name.size()), name);
}

// Where the value begins after the first word of text that names a secret
// (SecretName), or after such a name that a value runs into; -1 for none.
qsizetype valueAfterSecretWord(QByteArrayView text)
{
    const QList<SecretName> names = registeredSecretNames();
    qsizetype at = 0;
    while (at < text.size()) {
        while (at < text.size() && separatesWords(text[at]))
            ++at;
        const qsizetype start = at;
        while (at < text.size() && !separatesWords(text[at]))
            ++at;
        const QByteArrayView word = text.sliced(start, at - start);
        if (word.size() < 3)
            continue;
        for (const SecretName &name : names) {
            if (sameLetters(word, name.name)) {
                while (at < text.size() && separatesWords(text[at]))
                    ++at;
                return at < text.size() ? at : -1;
            }
            if (name.whole && word.size() > name.name.size() && startsWithLetters(word, name.name))
                return start + name.name.size();
        }
    }
    return -1;
}

qsizetype secretStart(QByteArrayView text);

// Where the secret begins in the value of a command that is no secret, at
// value: the rest of the line after a semicolon read as a line, or the value
// of a secret named in full after a blank; -1 for none.
qsizetype secretInValue(QByteArrayView text, qsizetype value)
{
    for (qsizetype at = value; at < text.size(); ++at) {
        if (text[at] == ';') {
            const qsizetype start = secretStart(text.sliced(at + 1));
            return start < 0 ? -1 : at + 1 + start;
        }
        if (!isBlank(text[at]) || at + 1 >= text.size() || isBlank(text[at + 1]))
            continue;
        const QByteArrayView rest = text.sliced(at + 1);
        const TypedLine line(rest);
        if (line.wordEnd == line.head)
            continue;
        const CommandWords words = registeredCommandWords(line.level(0));
        qsizetype named = -1;
        for (const CommandWord &secret : words.secrets)
            named = earliest(named, valueAfterName(line, secret));
        if (named >= 0) {
            const qsizetype masked = maskFrom(rest, named);
            if (masked >= 0)
                return at + 1 + masked;
        }
    }
    return -1;
}

// Where the secret of line begins, or -1 when the line holds none.
qsizetype secretStart(QByteArrayView text)
{
    const TypedLine line(text);
    if (line.wordEnd == line.head)
        return -1;
    const CommandWords words = registeredCommandWords(line.level(0));
    qsizetype value = -1;
    for (const CommandWord &secret : words.secrets)
        value = earliest(value, valueAfterName(line, secret));
    if (value >= 0)
        return maskFrom(text, value);
    for (const CommandWord &other : words.others) {
        const qsizetype taken = valueAfterName(line, other);
        if (taken >= 0)
            return secretInValue(text, taken);
    }
    // No table takes the line.
    for (const CommandWord &secret : words.secrets)
        value = earliest(value, valueRunIntoName(line, secret));
    if (value < 0) {
        for (const CommandWord &secret : words.secrets)
            value = earliest(value, valueAfterNearName(line, secret));
    }
    if (value >= 0)
        value = maskFrom(text, value);
    return earliest(value, valueAfterSecretWord(text));
}

// Whether the line sets a command the tables mark as changing how the
// instrument is reached: it names one in any spelling and is no query.
bool setsReach(QByteArrayView text)
{
    const TypedLine line(text);
    if (line.wordEnd == line.head)
        return false;
    // A driver takes blanks and one colon before the command word; a line
    // begun otherwise is refused and sets nothing.
    const QByteArrayView lead = text.first(line.head);
    const qsizetype colon = lead.indexOf(':');
    if (colon >= 0 && colon + 1 != lead.size())
        return false;
    const CommandWords words = registeredCommandWords(line.level(0));
    for (const QList<CommandWord> *list : {&words.secrets, &words.others}) {
        for (const CommandWord &command : *list) {
            if (!command.reach)
                continue;
            qsizetype value = valueAfterName(line, command);
            if (value < 0)
                continue;
            while (value < text.size() && isBlank(text[value]))
                ++value;
            if (value >= text.size() || text[value] != '?')
                return true;
        }
    }
    return false;
}

} // namespace

// A line held as text, read through a Latin-1 copy in which a character
// beyond Latin-1 is a letter (toLatin1 would make it a query mark).
static QByteArray latinLetters(const QString &line)
{
    QByteArray letters(line.size(), 'x');
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i).unicode() < 0x100)
            letters[i] = char(line.at(i).unicode());
    }
    return letters;
}

bool changesReach(const QString &line)
{
    return setsReach(latinLetters(line));
}

bool isSecretMnemonic(const QByteArray &mnemonic)
{
    const QList<CommandWord> secrets = registeredSecrets();
    return std::any_of(secrets.cbegin(), secrets.cend(),
                       [&mnemonic](const CommandWord &secret) { return secret.mnemonic == mnemonic; });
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
    const qsizetype start = secretStart(latinLetters(line));
    if (start < 0)
        return line;
    return line.left(start) + QString(line.size() - start, QLatin1Char('*'));
}

QString maskedLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const bool crlf = line.endsWith(QLatin1Char('\r'));
        line = maskedLine(crlf ? line.chopped(1) : line) + (crlf ? QStringLiteral("\r") : QString());
    }
    return lines.join(QLatin1Char('\n'));
}

QByteArray maskedArgument(const QByteArray &mnemonic, const QByteArray &argument)
{
    if (isSecretMnemonic(mnemonic))
        return QByteArray(argument.size(), '*');
    const QByteArray line = mnemonic + ' ' + argument;
    return maskedLine(line).sliced(mnemonic.size() + 1);
}

QByteArray maskedReply(const QByteArray &key, const QByteArray &value)
{
    return isSecretMnemonic(key) ? QByteArray(value.size(), '*') : value;
}

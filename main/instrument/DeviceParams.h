#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QStringList>

// The latest known value of each of an instrument's parameters, keyed by
// command mnemonic. An empty value means the value is not known.
class DeviceParams : public QObject
{
    Q_OBJECT

public:
    explicit DeviceParams(QObject *parent = nullptr);

    // The set's type code; a run data file's header names its set by it.
    static constexpr int Rtti = 1;
    virtual int rtti() const { return Rtti; }
    // Appends the lines that describe the instrument settings of the set.
    virtual void settingsReport(QStringList &lines) const;

    bool contains(const QByteArray &mnemonic) const { return m_values.contains(mnemonic); }
    QByteArray value(const QByteArray &mnemonic) const { return m_values.value(mnemonic); }
    QString valueAsString(const QByteArray &mnemonic) const;
    // The default when the mnemonic is absent or its value does not parse.
    int valueAsInt(const QByteArray &mnemonic, int defaultValue) const;
    double valueAsDouble(const QByteArray &mnemonic, double defaultValue) const;
    // True exactly when the value is present and parses as the integer 1.
    bool valueAsBool(const QByteArray &mnemonic) const;
    bool valueIsOne(const QByteArray &mnemonic) const { return valueAsBool(mnemonic); }

    // Replace the value of a mnemonic the set already holds; the set never
    // grows from replies.
    void setValue(const QByteArray &mnemonic, const QByteArray &value);
    void setIntValue(const QByteArray &mnemonic, int value);
    void insertValue(const QByteArray &mnemonic, const QByteArray &value);
    void addKeys(const QByteArrayList &mnemonics);
    void setValues(const QMap<QByteArray, QByteArray> &values);
    void clearValue(const QByteArray &mnemonic);
    void clearValues();

    const QMap<QByteArray, QByteArray> &values() const { return m_values; }
    const QByteArrayList &excludedKeys() const { return m_excludedKeys; }

    // One string per mnemonic plus "rtti". Excluded keys and binary values
    // (not NUL-free UTF-8 text) are left out.
    void toJson(QJsonObject &json, bool includeEmpty) const;
    void fromJson(const QJsonObject &json);

protected:
    void addExcludedKey(const QByteArray &mnemonic) { m_excludedKeys << mnemonic; }

private:
    QMap<QByteArray, QByteArray> m_values;
    QByteArrayList m_excludedKeys;
};

// Whether a mnemonic, as a command table spells it, carries an instrument
// login or password: a row the tables mark secret (CommandTable.h).
bool isSecretMnemonic(const QByteArray &mnemonic);
// A line as a log line, a box or a view may show it: a command line as
// written, typed or scripted, or a reply under its key ("KEY value"). When
// the line's command word names a secret of the tables in any spelling a
// user may type (each level of a colon tree in its long or short form or a
// beginning of its long form of three letters or more, "ETH:LOG"; any case;
// with leading colons or blanks; the value after a blank, a tab or
// nothing), its value is replaced by one asterisk per character. A command
// of a table that is no secret is returned as it is, whatever its value
// holds ("ZPAS 1", "ETHernet:NAME PASCALBOX"), unless the value runs on
// into a secret's command ("SCAN:RATE 5;ETHernet:PASSWORD Wz9"), which is
// masked from there. A line no table takes is masked from the first word
// after any word that names a secret ("EHT:LOGIN userX9", "ETH PASS x") or
// from where a value runs into one ("ETHernet:PASSWORDWz9"). A query's mark
// stays.
QByteArray maskedLine(const QByteArray &line);
// The same for a line held as text; a line without a secret comes back as
// it is, whatever its characters.
QString maskedLine(const QString &line);
// Each line of a text, a script, masked as maskedLine masks it; its line
// ends kept.
QString maskedLines(const QString &text);
// A refused command's argument as a log line may show it beside its
// mnemonic: asterisks for a secret; else masked as maskedLine masks the
// line "mnemonic argument" ("5;ETHernet:PASSWORD Wz9" keeps "5;" and the
// command's name).
QByteArray maskedArgument(const QByteArray &mnemonic, const QByteArray &argument);
// Whether a command line sets a command the tables mark as changing how the
// instrument is reached (CmdInfo::reach), in any spelling that names it; a
// query does not.
bool changesReach(const QString &line);
// A reply's value as it may be shown with its key: asterisks when the key
// is a secret mnemonic (as maskedLine masks "KEY value").
QByteArray maskedReply(const QByteArray &key, const QByteArray &value);

#include "instrument/RgaZ20.h"

#include "foundation/ArgvParser.h"
#include "foundation/EnumTexts.h"
#include "instrument/InstrumentIdentity.h"
#include "instrument/RgaZ20Params.h"
#include "instrument/StatusEnums.h"
#include "instrument/Z20Mnemonics.h"

#include <QDebug>
#include <QIODevice>
#include <QScopedValueRollback>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Z20Cmd;

namespace {

// A reply value as int, limited to the int range (the cast alone is
// undefined beyond it).
int wholeNumber(double value)
{
    return int(std::clamp(value, double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

constexpr char statusGlobalQuery[] = "STATus:GLOBal?";
constexpr char conditionAssert[] = "STATus:CONDition:ASSERT";
constexpr char eventEnable[] = "STATus:EVent:ENable";
constexpr char analogPoints[] = "SCAN:ANAlog:POINTS";
constexpr char histogramPoints[] = "SCAN:HISTogram:POINTS";
constexpr char systemLog[] = "SYStem:LOG";
constexpr char mr[] = "mr";
constexpr char tp[] = "tp";
constexpr char cr = '\r';

QByteArray hexBytes(const QByteArray &bytes)
{
    return bytes.toHex(':');
}

QByteArray numbered(const char *prefix, int n)
{
    return QByteArray(prefix) + ':' + QByteArray::number(n);
}

// The argument as a whole number, or -1.
int leadingIndex(const QByteArray &argument)
{
    bool ok = false;
    const int n = argument.split(',').first().trimmed().toInt(&ok, 10);
    return ok ? n : -1;
}

bool isBinarySingle(const QByteArray &key)
{
    return key == scanSingle || key == mr || key == tp;
}

} // namespace

RgaZ20::RgaZ20(const QString &model, QIODevice **port, int &rgaMode, QObject *parent)
    : RgaDevice(model, port, commandTableFor(model.startsWith(QLatin1String("CSQ"))), rgaMode,
                parent)
    , m_fullStatusCommands({"ID",
                            "BAUD:SERIAL",
                            "BAUD:USB",
                            ethernetIp,
                            ethernetName,
                            ionizerEmission,
                            ionizerEmissionStored,
                            ionizerIonVolt,
                            ionizerElectronVolt,
                            ionizerFocusVolt,
                            scanMassFinal,
                            cemVolt,
                            cemStoredGain,
                            cemOption,
                            cemStoredVoltage,
                            cemStoredMass,
                            scanMassInitial,
                            scanRate,
                            scanResolution,
                            scanFilterEnable,
                            ppSensitivity,
                            tpSensitivity,
                            "PRESsure:TOTAL:ENable",
                            cisParameter1,
                            cisParameter2,
                            cisParameter3,
                            cisParameter4,
                            qmfRfSlope,
                            qmfRfOffset,
                            qmfDcSlope,
                            qmfDcOffset,
                            "DDS:FREQuency",
                            scanOffsetAuto,
                            "SCAN:OFFSET:FC",
                            "SCAN:OFFSET:CEM",
                            "ELECtrometer:CALibrate:AUTO",
                            triggerScanEnable,
                            triggerScanMode,
                            triggerSoftwareEnable,
                            triggerSoftwareMode,
                            triggerSoftwareFired,
                            triggerSoftwareState,
                            Z20Cmd::rtdStatus,
                            "GPIO:DIRection"})
    , m_spectrumScanCommands({scanAnalog, scanHistogram})
    , m_scanPointsCommands({analogPoints, histogramPoints})
    , m_qmfTuneCommands({qmfRfSlope, qmfRfOffset, qmfDcSlope, qmfDcOffset})
    , m_textReplyCommands({scanAnalog,
                           scanHistogram,
                           scanSingle,
                           ethernetIp,
                           "ETHernet:GATEWAY",
                           "ETHernet:NETMASK",
                           "ETHernet:DNS",
                           ethernetName,
                           ethernetLogin,
                           ethernetPassword,
                           "ETHernet:MAC",
                           "ETHernet:STATUS",
                           "ETHernet:PERFormance",
                           "ETHernet:TXSTATUS",
                           "ETHernet:RXSTATUS",
                           "ETHernet:TXSTATISTICS",
                           "ETHernet:RXSTATISTICS",
                           "ETHernet:PHYREGisters",
                           "ETHernet:TIMERREGisters",
                           "SYStem:BUILD:DATE",
                           "PIRANI:FIT",
                           "QMF:TUNE:RESULTS",
                           "STATus:GLOBal:TEXT",
                           "STATus:EVent:TEXT",
                           "STATus:EVent:ENable:TEXT",
                           mr,
                           tp,
                           "SYStem:ERRor",
                           "SYStem:ERRor:NEXT",
                           systemLog,
                           "SYStem:PARAM",
                           "ZQID",
                           "ZQFV",
                           "ZQSN",
                           "ZQMC",
                           "ZEDS",
                           "ZPIP",
                           "ZPSM",
                           "ZPGW",
                           zpnm,
                           zppw,
                           "ZPDN"})
    , m_ioSettingsCommands(
          {"VOUTput:ENable", "IOUTput:ENable", "VOUTput:SELection", "IOUTput:SELection",
           "IINput:LOOP", "IINput:OVERPRESSURE:ENable", "IINput:OVERPRESSURE:THRESHOLD",
           "VINput:OVERPRESSURE:ENable", "VINput:OVERPRESSURE:THRESHOLD", "GPIO:DIRection",
           "GPIO:THRESHOLD", "RELAY:EVENT:ENable", "RELAY:EVENT:CONDition", "RELAY:FORCE",
           "RELAY:VALue", "GPIO:EVENT:ENable", "GPIO:EVENT:CONDition", "GPIO:FORCE"})
    , m_analogOutputCommands(
          {"VOUTput:MANual", "IOUTput:MANual", "VOUTput:MAXout", "VOUTput:MINout", "IOUTput:MAXout",
           "IOUTput:MINout", "VOUTput:SELection:MIN", "VOUTput:SELection:MAX",
           "VOUTput:SELection:LOG", "IOUTput:SELection:MIN", "IOUTput:SELection:MAX",
           "IOUTput:SELection:LOG", "VOUTput:MASSreading:AMU", "IOUTput:MASSreading:AMU"})
    , m_indexedRegisterCommands({statusCondition, statusEvent, eventEnable})
{
    static const char *const limitKeys[] = {"VINput:HYSTEResis",
                                            "VINput:HI:ENable",
                                            "VINput:LO:ENable",
                                            "VINput:HI:VALue",
                                            "VINput:LO:VALue",
                                            "IINput:HYSTEResis",
                                            "IINput:HI:ENable",
                                            "IINput:LO:ENable",
                                            "IINput:HI:VALue",
                                            "IINput:LO:VALue",
                                            "MASSreading:HYSTEResis",
                                            "MASSreading:HI:ENable",
                                            "MASSreading:LO:ENable",
                                            "MASSreading:HI:VALue",
                                            "MASSreading:LO:VALue",
                                            "MASSreading:AMU",
                                            "COMM:IDLE"};
    for (const char *prefix : {"RELAY:LIMits:", "GPIO:LIMits:"}) {
        for (const char *key : limitKeys)
            m_ioSettingsCommands << QByteArray(prefix) + key;
    }
    for (int n = 0; n < 10; ++n) {
        m_eventRegisterCommands << numbered(statusEvent, n);
        m_conditionRegisterCommands << numbered(statusCondition, n);
    }
    m_statusCommands << QByteArray(statusGlobal) << QByteArray(statusCondition)
                     << m_conditionRegisterCommands << QByteArray(statusEvent)
                     << m_eventRegisterCommands;
    for (int n = 1; n <= 10; ++n)
        m_cisParameterCommands << numbered(cisParameter, n);

    m_params = new RgaZ20Params(this);
    m_params->addKeys(commandTableKeys(&m_table));
    m_filamentOnEmission = m_table.value(ionizerEmissionStored).defaultValue;
    if (QIODevice *device = this->port())
        connect(device, &QIODevice::readyRead, this, &RgaZ20::processReply);
    connect(this, &RgaDevice::replyAvailable, this, &RgaZ20::onReplyAvailable);
}

RgaZ20::~RgaZ20()
{
    qDebug() << "RgaZ20::~RgaZ20";
}

QByteArray RgaZ20::registerKey(const QByteArray &mnemonic, const QByteArray &argument)
{
    const int n = leadingIndex(argument);
    if (n < 0 || n > 9)
        return mnemonic;
    return mnemonic + ':' + QByteArray::number(n);
}

QByteArray RgaZ20::cisParameterKey(const QByteArray &mnemonic, const QByteArray &argument)
{
    const int n = leadingIndex(argument);
    if (n < 1 || n > 10)
        return mnemonic;
    return mnemonic + ':' + QByteArray::number(n);
}

QByteArray RgaZ20::replyKey(const QByteArray &mnemonic, const QByteArray &argument)
{
    if (mnemonic == statusCondition || mnemonic == statusEvent || mnemonic == eventEnable)
        return registerKey(mnemonic, argument);
    if (mnemonic == cisParameter)
        return cisParameterKey(mnemonic, argument);
    return mnemonic;
}

QByteArray RgaZ20::resolveMnemonic(const QByteArray &text) const
{
    return canonicalMnemonic(text, m_table);
}

bool RgaZ20::isCisHead() const
{
    return isCisId(id());
}

void RgaZ20::clearReplyBuffer()
{
    m_replyBuffer.clear();
}

void RgaZ20::clearCommandQueues()
{
    RgaDevice::clearCommandQueues();
    m_replyBuffer.clear();
}

void RgaZ20::write(const QByteArray &bytes)
{
    writeToPort(bytes);
}

void RgaZ20::refuse(const QByteArray &cmd)
{
    emit error(LinkError::InvalidCommand, QString::fromLatin1(maskedLine(cmd.trimmed())));
}

// --- Command lines -------------------------------------------------------

CommandCheck RgaZ20::checkLine(const QByteArray &line)
{
    CommandCheck check = RgaDevice::checkLine(line);
    if (!check.accepted())
        return check;
    const CmdInfo &info = check.info;
    const QByteArray &argument = check.argument;
    bool valid = true;
    if (check.isQuery) {
        qsizetype parts = 0;
        if (!argument.isEmpty())
            parts = std::max(argument.split(',').size(), argument.simplified().split(' ').size());
        const bool indexed = info.argumentType == CmdInfo::IndexAndValue;
        valid = indexed ? parts >= 1 : parts <= 1;
        if (!valid)
            check.verdict = CommandCheck::BadQueryArguments;
        return check;
    }
    if (info.argumentType == CmdInfo::Integer) {
        const int value = argument.toInt(&valid, 10);
        valid = valid && info.inRange(value);
    } else if (info.argumentType == CmdInfo::Real) {
        const double value = argument.toDouble(&valid);
        valid = valid && info.inRange(value);
    } else if (info.argumentType == CmdInfo::IndexAndValue && info.syntax == CmdInfo::TreeBlank) {
        valid = argument.split(',').size() >= 2;
    }
    if (!valid)
        check.verdict = CommandCheck::BadSetArguments;
    return check;
}

void RgaZ20::splitCommand(const QByteArray &cmd, QByteArray &mnemonic, QByteArray &argument,
                          bool &isQuery)
{
    const QByteArray text = cmd.trimmed();
    mnemonic.clear();
    argument.clear();
    const int question = int(text.indexOf('?'));
    isQuery = question > 0;
    if (isQuery) {
        const QByteArray name = text.left(question).trimmed();
        if (name.size() == 2 && name.toUpper() != idUpper)
            mnemonic = name.toLower();
        else
            mnemonic = resolveMnemonic(name);
        const int last = int(text.lastIndexOf('?'));
        argument = text.mid(last + 1).trimmed();
        return;
    }
    const int blank = int(text.indexOf(' '));
    if (text.contains(':')) {
        // Everything after the first blank: names and passwords may hold ":".
        mnemonic = resolveMnemonic(blank > 0 ? text.left(blank) : text);
        if (blank > 0)
            argument = text.mid(blank + 1).trimmed();
        return;
    }
    if (blank > 0) {
        const QByteArray word = text.left(blank);
        mnemonic = word.size() == 2 ? word.toLower() : resolveMnemonic(word);
        argument = text.mid(blank + 1).trimmed();
        return;
    }
    if (text.size() >= 2) {
        mnemonic = text.left(2).toLower();
        argument = text.mid(2).trimmed();
    }
}

QByteArray RgaZ20::queryLine(const QByteArray &mnemonic) const
{
    return mnemonic + '?';
}

void RgaZ20::writeFollowUpQuery(const QByteArray &key, const QByteArray &query)
{
    m_awaited.append(key);
    if (query.size() > 15)
        delay(10);
    write(query + cr);
    qDebug() << "Sent" << query << "sentQueryCmdQ =" << m_awaited.join(',');
    emit waitingReply(key);
    emit sent(query);
}

void RgaZ20::sendCommand(const QByteArray &cmd)
{
    // The short waits before long lines turn the event loop, and the pump may
    // tick meanwhile: a line it hands over then waits its turn at the head of
    // the queue, so lines leave in queue order.
    if (m_sending) {
        m_pending.prepend(cmd);
        startPump();
        return;
    }
    const QScopedValueRollback<bool> sending(m_sending, true);
    if (linkState() != LoggedIn) {
        qDebug() << "Communication is not ready.";
        return;
    }
    const CommandCheck check = checkLine(cmd);
    const QByteArray &mnemonic = check.mnemonic;
    const QByteArray &argument = check.argument;
    if (check.verdict == CommandCheck::NotSupported) {
        qCritical() << "Command" << maskedLine(cmd.trimmed()) << "is not supported";
        refuse(cmd);
        return;
    }
    m_lastSent = cmd;
    if (!check.accepted()) {
        switch (check.verdict) {
        case CommandCheck::NotQueryable:
            qCritical() << "Invalid query command:" << maskedLine(cmd.trimmed());
            break;
        case CommandCheck::BadQueryArguments:
            qCritical() << "Invalid query parameters:" << maskedLine(cmd.trimmed());
            break;
        case CommandCheck::NotSettable:
            qCritical() << "Invalid set command" << mnemonic << maskedArgument(mnemonic, argument);
            break;
        default:
            qCritical() << "Invalid parameters for" << mnemonic << maskedArgument(mnemonic, argument);
            break;
        }
        refuse(cmd);
        return;
    }
    const CmdInfo &info = check.info;

    if (check.isQuery) {
        QByteArray wire = mnemonic + '?';
        if (info.argumentType != CmdInfo::None && !argument.isEmpty())
            wire += ' ' + argument;
        const QByteArray key = replyKey(mnemonic, argument);
        m_awaited.append(key);
        if (mnemonic == scanAnalog)
            setActivity(AnalogScan);
        else if (mnemonic == scanHistogram)
            setActivity(HistogramScan);
        write(wire + cr);
        // A query is given what followed its mark, part of a password too.
        const QByteArray shown = maskedLine(wire);
        qDebug() << "Sent" << shown << "sentQueryCmdQ" << m_awaited.join(',');
        emit waitingReply(key);
        emit sent(shown);
    } else {
        if (info.syntax == CmdInfo::TreeBlank || info.syntax == CmdInfo::ZBlank) {
            const QByteArray line = mnemonic + ' ' + argument;
            if (mnemonic == electrometerCalibrate)
                QTimer::singleShot(1000, this, &RgaDevice::electrometerCalFinished);
            const QByteArray shown = maskedLine(line);
            if (shown.size() > 15)
                delay(10);
            write(line + cr);
            qDebug() << "Sent" << shown;
            emit sent(shown);

            if (m_startupMarker.isEmpty() && mnemonic != conditionAssert && mnemonic != calibrate)
                writeFollowUpQuery(statusGlobal, statusGlobalQuery);
            if (info.queryable) {
                QByteArray query = mnemonic + '?';
                if (info.argumentType == CmdInfo::IndexAndValue
                    && info.syntax == CmdInfo::TreeBlank)
                    query += ' ' + argument.split(',').first().trimmed();
                writeFollowUpQuery(replyKey(mnemonic, argument), query);
            }
        } else if (info.syntax == CmdInfo::Appended) {
            QByteArray expected;
            // A single-mass reading stopped ("mr0") is answered by nothing,
            // as on a series V00 RGA.
            const bool stopsReading = mnemonic == mr && argument.toInt() == 0;
            if (info.answersOnSet && !stopsReading) {
                expected = info.answersWithStatus ? QByteArray("er") : mnemonic;
                m_awaited.append(expected);
            }
            const QByteArray line = mnemonic + argument;
            write(line + cr);
            qDebug() << "Sent" << line;
            if (!expected.isEmpty())
                emit waitingReply(expected);
            emit sent(line);
            if (info.queryable && mnemonic != "xv")
                writeFollowUpQuery(mnemonic, mnemonic + '?');
            const QByteArray alias = legacyAliases().value(mnemonic);
            if (!alias.isEmpty() && m_table.value(alias).queryable)
                writeFollowUpQuery(alias, alias + '?');
        } else {
            qWarning() << mnemonic << "is not supported.";
            refuse(cmd);
            return;
        }
    }

    if (!m_awaited.isEmpty() && m_commTimer && !m_commTimer->isActive())
        m_commTimer->start(m_commTimeoutMs);
    const bool scanAwaited = std::any_of(m_awaited.cbegin(), m_awaited.cend(),
                                         [this](const QByteArray &k) { return isSpectrumScan(k); });
    if (scanAwaited && m_params->triggerScanEnabled() && m_triggerWaitMs > 0) {
        m_triggerScan->start(m_triggerWaitMs);
        if (m_commTimer)
            m_commTimer->start(m_commTimeoutMs + m_triggerWaitMs);
        qDebug() << "HW Trigger Scan:" << mnemonic << argument << "Timeout =" << m_triggerWaitMs
                 << "sentQueryCmdQ =" << m_awaited.join(',');
    }
    restartLinkTimers();
}

// --- Replies ---------------------------------------------------------------

void RgaZ20::processReply()
{
    restartLinkTimers();
    QIODevice *device = port();
    if (linkState() != LoggedIn || !holdsPort() || !device)
        return;
    m_replyBuffer += device->readAll();
    // Called once more for bytes the analyzer's driver handed back on the
    // shared link after this driver had read them already: nothing new.
    if (m_replyBuffer.isEmpty() && m_currentReply.isEmpty() && m_awaited.isEmpty())
        return;

    if (m_currentReply.isEmpty() && m_awaited.isEmpty()) {
        if (m_abortCleanup->isActive()) {
            qDebug() << "Scan aborting in progress. ReplyBuffer ="
                     << shownReply(QByteArray(), m_replyBuffer);
            return;
        }
        qDebug() << "Command Queue Empty Error. Clearing receiving buffer"
                 << "Mode =" << activity() << "Last scan type =" << m_lastScanType
                 << "Reply_buffer =" << shownReply(QByteArray(), m_replyBuffer);
        m_secretReplyLost = false;
        emit error(LinkError::UnexpectedData, QString());
        m_replyBuffer.clear();
        m_droppingReply = false;
        if (m_commTimer)
            m_commTimer->stop();
        emitReplyProcessedLater(3000);
        return;
    }

    for (;;) {
        if (m_currentReply.isEmpty()) {
            if (m_awaited.isEmpty())
                break;
            m_currentReply = m_awaited.takeFirst();
            if (isSpectrumScan(m_currentReply))
                startScanStream();
        }
        const QByteArray key = m_currentReply;
        if (isBinarySingle(key)) {
            if (m_replyBuffer.size() < 4)
                break;
            const QByteArray reading = m_replyBuffer.left(4);
            m_replyBuffer.remove(0, 4);
            emit replyAvailable(key, reading);
            emit replyProcessed(key);
            if (m_currentReply == key)
                m_currentReply.clear();
        } else if (isSpectrumScan(key)) {
            if (!consumeScanData())
                return;
        } else {
            const int end = int(textReplyEnd());
            if (end < 0) {
                const QByteArray shown = shownReply(key, m_replyBuffer);
                qDebug() << "replyBuffer =" << shown
                         << (shown == m_replyBuffer ? hexBytes(shown) : QByteArray());
                break;
            }
            const QByteArray reply = m_replyBuffer.left(end).trimmed();
            m_replyBuffer.remove(0, end + 1);
            const bool sized = !m_scanPointsCommands.contains(key) || acceptPointsReply(key, reply);
            if (m_triggerScan->isActive())
                m_triggerScan->stop();
            if (m_commTimer)
                m_commTimer->start(m_commTimeoutMs);
            if (sized)
                emit replyAvailable(key, reply);
            emit replyProcessed(key);
            if (m_currentReply == key)
                m_currentReply.clear();
            m_secretReplyLost = false;
            if (!sized)
                discardRequestedScan(key);
        }
        if (m_awaited.isEmpty()) {
            if (m_currentReply.isEmpty() && m_commTimer)
                m_commTimer->stop();
            break;
        }
    }
    // On an analyzer's shared link the rest may be the analyzer's reply.
    if (m_currentReply.isEmpty() && m_awaited.isEmpty())
        handOnUnclaimedBytes(m_replyBuffer);
}

void RgaZ20::onReplyAvailable(QByteArray cmd, QByteArray value)
{
    const QByteArray &key = cmd;
    if (isBinarySingle(key))
        qDebug() << "Received" << key << hexBytes(value);
    else
        qDebug() << "Received" << key << shownReply(key, value);
    if (!m_params || !m_params->contains(key))
        return;

    if (key == scanSingle) {
        if (value.size() < 4)
            return;
        const float current = qFromLittleEndian<float>(value.constData());
        if (!std::isfinite(current)) {
            rejectReply(key, hexBytes(value));
            return;
        }
        qDebug() << "ionCurrent" << current << hexBytes(value);
        if (activity() == PressureVsTime || activity() == LeakTest) {
            m_scanBuffer->append(current);
            ++m_multiMassReceived;
            if (m_multiMassReceived >= m_multiMassExpected) {
                const int mode = activity();
                setActivity(Idle);
                emit scanFinished(m_scanBuffer, mode);
            }
            return;
        }
        emit singleMassIonCurrentAvailable(current);
    }

    if (!validateReply(key, value))
        return;

    const int integer = value.toInt();
    double real = value.toDouble();
    QByteArray stored = value;
    const QString text = QString::fromUtf8(value);
    if (key == idUpper) {
        emit idAvailable(text);
    } else if (key == ethernetName || key == "ZPDN") {
        emit deviceNameAvailable(text);
    } else if (m_statusCommands.contains(key)) {
        m_params->clearValue(key);
        if (m_eventRegisterCommands.contains(key))
            emit eventStatus(int(m_eventRegisterCommands.indexOf(key)), integer);
    } else if (key == ionizerEmissionStored && real > 0) {
        m_filamentOnEmission = real;
    } else if (m_analogOutputCommands.contains(key)) {
        emit analogOutputQueryAvailable(key, real);
    } else if (key == qmfTuneWidth) {
        emit tuneFwhmWidthAvailable(real);
    } else if (key == scanFilterEnable) {
        emit scanFilterAvailable(integer);
    } else if (key == "QMF:TUNE:RESULTS") {
        emit autoTuneResultsAvailable(value);
    } else if (key == pressureTotal) {
        const double gain = m_params->cemStoredGain() * 1000.0;
        if (m_params->cemVoltage() >= 1 && gain > 0) {
            real /= gain;
            stored = QByteArray::number(real, 'g', 6);
        }
        emit totalPressureIonCurrentAvailable(real);
    } else if (key == "STATus:GLOBal:SERVicemask") {
        emit serviceLEDEnableAvailable(integer);
    } else if (key == ethernetLogin) {
        emit ethUsernameAvailable(text);
    } else if (key == ethernetPassword) {
        emit ethPasswordAvailable(text);
    } else if (key == systemLog) {
        qInfo() << "Instrument log:" << value;
    }

    if (m_params->value(key) != stored) {
        m_params->setValue(key, stored);
        emit paramValueChanged(key, stored);
        if (m_statusCommands.contains(key))
            handleStatusRegister(key, integer);
        emitChangeSignal(key, stored);
    }

    if (!m_eventEnableMarker.isEmpty() && m_eventEnableMarker == key)
        m_eventEnableMarker.clear();
    if (!m_startupMarker.isEmpty() && m_startupMarker == key)
        m_startupMarker.clear();
    if (!m_fullStatusMarker.isEmpty() && m_fullStatusMarker == key) {
        m_fullStatusMarker.clear();
        emit fullStatusReady();
    }
    if (!m_ioSettingsMarker.isEmpty() && m_ioSettingsMarker == key) {
        m_ioSettingsMarker.clear();
        emit ioSettingStatusReady();
    }
}

void RgaZ20::emitChangeSignal(const QByteArray &key, const QByteArray &value)
{
    const double real = value.toDouble();
    if (key == ionizerEmission)
        emit electronEmissionCurrentChanged(real);
    else if (key == ionizerElectronVolt)
        emit electronEnergyChanged(wholeNumber(real));
    else if (key == ionizerFocusVolt)
        emit focusPlateVoltageChanged(wholeNumber(real));
    else if (key == ionizerIonVolt)
        emit ionEnergyChanged(wholeNumber(real));
    else if (key == cemVolt)
        emit cemVoltageChanged(wholeNumber(real));
    else if (key == Z20Cmd::cemStoredGain)
        emit cemStoredGainChanged(real);
    else if (key == Z20Cmd::cemStoredMass)
        emit cemStoredMassChanged(value.toInt());
    else if (key == qmfRfOffset)
        emit rfInterceptChanged(real);
    else if (key == qmfRfSlope)
        emit rfSlopeChanged(real);
    else if (key == qmfDcOffset)
        emit dcInterceptChanged(real);
    else if (key == qmfDcSlope)
        emit dcSlopeChanged(real);
    else if (key == Z20Cmd::ppSensitivity || key == cisParameter4)
        emit ppSensitivityChanged(real);
    else if (key == Z20Cmd::tpSensitivity)
        emit tpSensitivityChanged(real);
    else if (key == Z20Cmd::cisParameter5)
        emit cisIonizerModeChanged(wholeNumber(real + 0.5));
}

bool RgaZ20::validateReply(const QByteArray &key, const QByteArray &value)
{
    if (m_lastSent != initialize0 && m_lastSent != statusGlobalQuery
        && m_lastSent != m_lastInvalidReplyCmd)
        m_lastInvalidReplyCmd.clear();
    if (m_textReplyCommands.contains(key))
        return true;
    const CmdInfo info = m_table.value(key);
    if (!info.queryable && !info.answersOnSet) {
        qDebug() << "Received value" << value << "for" << key << ". Value Ignored.";
        return false;
    }
    bool ok = true;
    if (key == idUpper)
        ok = isValidRgaId(QString::fromLatin1(value));
    else if (info.replyType == CmdInfo::Integer)
        value.toInt(&ok, 10);
    else if (info.replyType == CmdInfo::Real)
        ok = std::isfinite(value.toDouble(&ok)) && ok;
    if (ok) {
        // The status query of a reset answers whatever became of the query
        // that failed: it does not show the link working.
        if (m_lastSent != statusGlobalQuery)
            onGoodReply();
        return true;
    }
    rejectReply(key, value);
    return false;
}

void RgaZ20::rejectReply(const QByteArray &key, const QByteArray &value)
{
    if (m_secretReplyLost) {
        qCritical() << "Received invalid value" << shownReply(key, value) << "for" << key;
    } else {
        qCritical() << "Received invalid value" << value << "for" << key;
        qDebug() << "Reply buffer dump:" << m_replyBuffer << "Hex =" << hexBytes(m_replyBuffer);
    }
    const int retries = m_lastInvalidReplyCmd.isEmpty() ? 0 : m_invalidReplyRetries;
    m_invalidReplyRetries = retries + 1;
    if (retries < 3) {
        const QByteArray command = m_lastSent;
        resetBufferAndRetry(command);
        m_lastInvalidReplyCmd = command;
    } else {
        reportRetriesSpent();
    }
}

void RgaZ20::resetBufferAndRetry(const QByteArray &command, bool queued)
{
    m_replyBuffer.clear();
    m_droppingReply = false;
    dropAwaitedReplies();
    m_pump->stop();
    if (!portReady())
        return;
    qInfo() << "Resets RGA buffer with cmd" << initialize0 << "and retry" << maskedLine(command);
    // The status query goes first anyway: it is not asked twice.
    if (!queued && !command.isEmpty() && command != statusGlobalQuery)
        m_pending.prepend(command);
    // Clears the instrument's buffers; it is answered by nothing.
    write(QByteArray(initialize0) + cr);
    qDebug() << "Sent" << initialize0;
    emit sent(QByteArray(initialize0));
    // A reset retried before its status query went out asks it once.
    if (m_pending.value(0) != statusGlobalQuery)
        m_pending.prepend(QByteArray(statusGlobalQuery));
    QTimer::singleShot(500, this, [this] { startPump(); });
}

bool RgaZ20::retryOnCommTimeout()
{
    if (activity() == Idle) {
        qDebug() << "System is in idle. Aborting retry on CommTimeout";
        return false;
    }
    QByteArray mnemonic;
    QByteArray argument;
    bool isQuery = false;
    splitCommand(m_lastSent, mnemonic, argument, isQuery);
    if (m_lastSent.isEmpty() || mnemonic.isEmpty() || !m_table.contains(mnemonic)) {
        qDebug() << "Last command is not available" << m_currentReply << maskedLine(m_lastSent);
        return false;
    }
    if (mnemonic == Z20Cmd::initialize) {
        qWarning() << maskedLine(m_lastSent) << "is already sent. No more attempts.";
        ++m_initTimeouts;
        return false;
    }
    m_initTimeouts = 0;
    // The status query of a reset went unanswered, or the link's check that
    // it is in step before the reset goes out: the command retried, still
    // queued behind them, failed once more.
    const bool resetUnanswered = !timedOutCommand().isEmpty()
        && (m_lastSent == statusGlobalQuery || m_pending.contains(timedOutCommand()));
    const QByteArray failed = resetUnanswered ? timedOutCommand() : m_lastSent;
    if (resetUnanswered)
        splitCommand(failed, mnemonic, argument, isQuery);
    if (isSpectrumScan(mnemonic)) {
        qWarning() << "Communication timeout on" << maskedLine(m_lastSent);
        if (!resetUnanswered) {
            qDebug() << "Scan data points received" << m_scanBuffer->size() << "/"
                     << m_expectedScanPoints;
            emit scanDiscarded(mnemonic == scanAnalog ? AnalogScan : HistogramScan);
            m_scanInProgress = false;
        }
        if (!mayRetryScan(failed, false)) {
            m_replyBuffer.clear();
            dropAwaitedReplies();
            return false;
        }
        noteTimedOutScan(failed);
        resetBufferAndRetry(failed, resetUnanswered);
        return true;
    }
    if (m_table.value(mnemonic).queryable) {
        qWarning() << "Communication timeout on" << maskedLine(m_lastSent);
        if (!mayRetryTimedOutQuery(failed)) {
            m_replyBuffer.clear();
            dropAwaitedReplies();
            return false;
        }
        resetBufferAndRetry(failed, resetUnanswered);
        return true;
    }
    qWarning() << "Communication timeout on" << maskedLine(m_lastSent)
               << ". Retry is not attempted.";
    return false;
}

// --- Scans -----------------------------------------------------------------

bool RgaZ20::acceptPointsReply(const QByteArray &key, const QByteArray &reply)
{
    int points = 0;
    // Checked before it sizes the buffer or takes part in any arithmetic.
    if (!readScanCount(reply, scanResolution, points)) {
        qWarning() << "Invalid scan size" << key << "=" << reply
                   << "largest =" << largestScanCount(scanResolution);
        return false;
    }
    if (points <= 0)
        qDebug() << "Received" << key << "=" << reply << "RawBuffer =" << m_replyBuffer
                 << "scanDataSize =" << points;
    // The instrument knows its scan best; a count other than the settings
    // give is only noted.
    const int configured = configuredScanCount(key);
    if (configured >= 0 && points != configured)
        qWarning() << "Scan size" << key << "=" << points
                   << "differs from the scan settings:" << configured;
    m_expectedScanPoints = points + 1;
    return true;
}

int RgaZ20::configuredScanCount(const QByteArray &pointsKey) const
{
    // Settings read from the wire count only within the instrument's range.
    const int first = m_params->initialMass();
    const int last = m_params->finalMass();
    if (first < 1 || last < first || last > m_params->massRange())
        return -1;
    if (pointsKey == histogramPoints)
        return last - first + 1;
    const int steps = m_params->stepsPerAmu();
    if (!m_table.value(scanResolution).inRange(steps))
        return -1;
    return (last - first) * steps + 1;
}

void RgaZ20::discardRequestedScan(const QByteArray &pointsKey)
{
    const bool analog = pointsKey == analogPoints;
    const QByteArray scanQuery = queryLine(analog ? scanAnalog : scanHistogram);
    const RgaMode mode = analog ? AnalogScan : HistogramScan;
    m_pending.removeAll(scanQuery);
    emit scanDiscarded(mode);
    if (activity() != mode) {
        qWarning() << "Invalid scan size. Scan is discarded:" << scanQuery;
        resetScanRetries();
        setActivity(Idle);
        return;
    }
    if (!mayRetryScan(scanQuery))
        return;
    qWarning() << "Invalid scan size. Scan is discarded and retried:" << scanQuery;
    m_pending.prepend(scanQuery);
    m_pending.prepend(queryLine(pointsKey));
    startPump();
}

void RgaZ20::startScanStream()
{
    m_receivedValueCount = 0;
    m_scanBuffer->clear();
    emit replyAvailable(m_currentReply, QByteArray::number(m_expectedScanPoints));
    m_scanInProgress = true;
    m_pump->stop();
    m_lastScanType = m_currentReply == scanAnalog ? AnalogScan : HistogramScan;
    m_scanMode = m_lastScanType;
    emit scanStarted(m_scanBuffer, m_lastScanType);
}

bool RgaZ20::consumeScanData()
{
    if (m_triggerScan->isActive() && !m_replyBuffer.isEmpty()) {
        m_triggerScan->stop();
        qDebug() << "hwTriggerFired";
        emit hwTriggerFired();
    }
    // Only the values the scan still expects; later bytes are the next reply.
    const int missing = std::max(0, m_expectedScanPoints - m_receivedValueCount);
    const int count = std::min(missing, int(m_replyBuffer.size() / 4));
    const char *data = m_replyBuffer.constData();
    for (int i = 0; i < count; ++i)
        m_scanBuffer->append(qFromLittleEndian<float>(data + 4 * i));
    m_replyBuffer.remove(0, 4 * count);
    m_receivedValueCount += count;

    if (m_receivedValueCount < m_expectedScanPoints && activity() != Idle) {
        if (m_commTimer)
            m_commTimer->start(m_commTimeoutMs);
        return false;
    }

    const QByteArray key = m_currentReply;
    const int scanType = m_lastScanType;
    m_currentReply.clear();
    if (m_receivedValueCount >= m_expectedScanPoints) {
        m_scanInProgress = false;
        if (!std::all_of(m_scanBuffer->cbegin(), m_scanBuffer->cend(),
                         [](float value) { return std::isfinite(value); })) {
            discardBadScan(key, scanType);
            m_lastScanType = 0;
            return true;
        }
        resetScanRetries();
        onGoodReply();
        setActivity(Idle);
        startPump();
        // The last value is the total-pressure reading, scaled like its reply.
        const double gain = m_params->cemStoredGain() * 1000.0;
        if (m_params->cemVoltage() >= 1 && gain > 0 && !m_scanBuffer->isEmpty())
            m_scanBuffer->last() = float(double(m_scanBuffer->last()) / gain);
        emit scanFinished(m_scanBuffer, scanType);
        emit replyProcessed(key);
    } else {
        const QByteArray stop = QByteArray(massLock0) + cr + statusGlobalQuery;
        write(stop + cr);
        qDebug() << "Aborting scan...Sent" << stop;
        emit sent(stop);
        if (m_commTimer)
            m_commTimer->start(m_commTimeoutMs);
        m_abortCleanup->setProperty("abortedCmd", key);
        m_abortCleanup->start();
        emit scanAborted(m_scanBuffer, scanType);
    }
    m_lastScanType = 0;
    return true;
}

void RgaZ20::discardBadScan(const QByteArray &key, int scanType)
{
    qCritical() << "Received non-finite values in" << key << ". Scan is discarded.";
    emit scanDiscarded(scanType);
    emit replyProcessed(key);
    const QByteArray scanQuery = queryLine(key);
    if (mayRetryScan(scanQuery))
        resetBufferAndRetry(scanQuery);
}

void RgaZ20::sendStopNow()
{
    const QByteArray stop = QByteArray(massLock0) + cr + statusGlobalQuery;
    write(stop + cr);
    qDebug() << "Sent" << stop;
    emit sent(stop);
    m_awaited.clear();
    m_replyBuffer.clear();
}

void RgaZ20::stopScanNow()
{
    if (m_awaited.contains(scanAnalog) || m_awaited.contains(scanHistogram))
        sendStopNow();
}

void RgaZ20::stopSingleMass()
{
    if (!portReady())
        return;
    delay(10);
    write(QByteArray(massLock0) + cr);
    qDebug() << "Sent" << massLock0;
    emit sent(QByteArray(massLock0));
}

void RgaZ20::measureSingleMass(int mass)
{
    m_triggerWaitMs = -1;
    queueCommand(QByteArray(scanSingle) + "? " + QByteArray::number(mass));
}

void RgaZ20::startAnalogScan()
{
    m_triggerWaitMs = -1;
    if (activity() != AnalogScan)
        return;
    resetScanRetries();
    queueCommand(queryLine(analogPoints));
    queueCommand(queryLine(scanAnalog));
}

void RgaZ20::startHistogramScan()
{
    m_triggerWaitMs = -1;
    if (activity() != HistogramScan)
        return;
    resetScanRetries();
    queueCommand(queryLine(histogramPoints));
    queueCommand(queryLine(scanHistogram));
}

// --- Triggers --------------------------------------------------------------

void RgaZ20::startTriggeredScan(RgaMode mode, int triggerMode, int waitMs)
{
    if (activity() != mode)
        return;
    resetScanRetries();
    const bool analog = mode == AnalogScan;
    queueSetCommandInt(triggerScanMode, triggerMode);
    queueSetCommandBool(triggerScanEnable, true);
    queueCommand(queryLine(analog ? analogPoints : histogramPoints));
    m_triggerWaitMs = waitMs;
    queueCommand(queryLine(analog ? scanAnalog : scanHistogram));
}

void RgaZ20::startTriggeredAnalogScan(int triggerMode, int waitMs)
{
    startTriggeredScan(AnalogScan, triggerMode, waitMs);
}

void RgaZ20::startTriggeredHistogramScan(int triggerMode, int waitMs)
{
    startTriggeredScan(HistogramScan, triggerMode, waitMs);
}

void RgaZ20::disableTriggers()
{
    if (m_params->triggerScanEnabled())
        queueSetCommandBool(triggerScanEnable, false);
    if (m_params->softwareTriggerEnabled())
        queueSetCommandBool(triggerSoftwareEnable, false);
}

void RgaZ20::disableTriggerScan()
{
    if (m_params->triggerScanEnabled())
        queueSetCommandBool(triggerScanEnable, false);
}

void RgaZ20::armSoftwareTrigger()
{
    const QByteArray arm("TRIGger:SOFTware:ARM");
    if (!m_pending.contains(arm) && !m_awaited.contains(arm))
        queueCommand(arm);
}

void RgaZ20::resetSoftwareTrigger()
{
    const QByteArray reset("TRIGger:SOFTware:RESET");
    if (!m_pending.contains(reset) && !m_awaited.contains(reset))
        queueCommand(reset);
}

void RgaZ20::queueQueryUnlessPending(const QByteArray &mnemonic)
{
    const QByteArray query = queryLine(mnemonic);
    if (!m_pending.contains(query) && !m_awaited.contains(mnemonic))
        queueCommand(query);
}

void RgaZ20::queryTriggerFired()
{
    queueQueryUnlessPending(triggerSoftwareFired);
}

void RgaZ20::queryTriggerState()
{
    queueQueryUnlessPending(triggerSoftwareState);
}

bool RgaZ20::waitForTriggerState(bool arming)
{
    for (int polls = 0;; ++polls) {
        queryTriggerState();
        delay(20);
        const int state = m_params->softwareTriggerState();
        if (arming && state == 3)
            return true;
        if (polls > m_triggerPollLimit) {
            emit error(LinkError::TriggerError,
                       arming ? tr("Failed to arm Hardware Trigger")
                              : tr("Failed to enable Hardware Trigger"));
            return false;
        }
        if ((!arming && state == 1) || (arming && state == 2))
            return true;
    }
}

bool RgaZ20::enableHwTrigger(int softwareTriggerMode)
{
    m_params->clearValue(triggerSoftwareFired);
    m_params->clearValue(triggerSoftwareState);
    queueSetCommandBool(triggerScanEnable, false);
    queueSetCommandInt(triggerSoftwareMode, softwareTriggerMode);
    queueSetCommandBool(triggerSoftwareEnable, true);
    resetSoftwareTrigger();
    if (!waitForTriggerState(false))
        return false;
    armSoftwareTrigger();
    return waitForTriggerState(true);
}

// --- Status registers ------------------------------------------------------

void RgaZ20::handleStatusRegister(const QByteArray &key, int value)
{
    if (key == statusGlobal) {
        if (value < 0 || value > z20GlobalStatusMask) {
            qCritical() << "Unsupported event register" << value;
            return;
        }
        for (int n = 0; n < 10; ++n) {
            const QByteArray eventKey = numbered(statusEvent, n);
            if (value & (1 << n)) {
                const QByteArray query = QByteArray(statusEvent) + "? " + QByteArray::number(n);
                if (!m_pending.isEmpty()) {
                    m_pending.prepend(query);
                    qDebug() << "PendingCmdQ" << m_pending.join(',');
                } else {
                    queueCommand(query);
                }
            } else if (m_params->valueAsInt(numbered(eventEnable, n), 0) > 0
                       && m_params->valueAsInt(eventKey, 0) != 0) {
                // Cleared on the instrument, so cleared here too.
                m_params->setValue(eventKey, "0");
                emit paramValueChanged(eventKey, "0");
            }
        }
        return;
    }
    if (value <= 0)
        return;
    const int eventIndex = int(m_eventRegisterCommands.indexOf(key));
    if (eventIndex >= 0) {
        qWarning().noquote()
            << tr("Received event register %1 = 0x%2").arg(eventIndex).arg(value, 0, 16);
        const int enabled = value & m_params->valueAsInt(numbered(eventEnable, eventIndex), 0);
        if (!enabled)
            return;
        const uint bit = 1u << eventIndex;
        const uint code = makeStatusCode(bit, enabled);
        emit error(LinkError::Z20Status, QString::number(code));
        // Events the main window reports without the instrument's log.
        if (code != 131073u && code != 524416u && code != 16777472u)
            sendQueryCommand(systemLog);
        if (z20CemVoltageReadBackBits.contains(int(bit)))
            sendQueryCommand(cemVolt);
        if (z20EmissionReadBackBits.contains(int(bit)))
            sendQueryCommand(ionizerEmission);
        return;
    }
    const int conditionIndex = int(m_conditionRegisterCommands.indexOf(key));
    if (conditionIndex >= 0) {
        qWarning().noquote()
            << tr("Received condition register %1 = 0x%2").arg(conditionIndex).arg(value, 0, 16);
        emit conditionStatus(conditionIndex, value);
    }
}

void RgaZ20::queryEventEnables()
{
    if (!m_eventEnableMarker.isEmpty())
        return;
    m_eventEnableMarker = numbered(eventEnable, 9);
    for (int n = 0; n < 10; ++n)
        queueCommand(QByteArray(eventEnable) + "? " + QByteArray::number(n));
}

void RgaZ20::sendStartupSettings()
{
    if (m_params->value(numbered(eventEnable, 9)).isEmpty()) {
        queryEventEnables();
        QTimer::singleShot(100, this, &RgaZ20::sendStartupSettings);
        return;
    }
    m_startupMarker = numbered(statusCondition, 0);
    for (int n = 0; n < 10; ++n) {
        const int stored = m_params->valueAsInt(numbered(eventEnable, n), 0);
        int mask = z20RequiredEventEnables.value(n) | stored;
        if (n == 8)
            mask &= ~256; // power-on reset
        currentEventEnableMasks[n] = mask;
        if (stored != mask)
            queueCommand(QByteArray(eventEnable) + ' ' + QByteArray::number(n) + ','
                         + QByteArray::number(mask));
    }
    if (portType() == TcpPortType) {
        const CmdInfo timeout = m_table.value("ETHernet:TIMEOUT");
        const int seconds = m_commTimeoutMs / 1000 + 180;
        const int value = std::max(std::min(seconds, int(timeout.maximum)), int(timeout.minimum));
        queueSetCommandInt("ETHernet:TIMEOUT", value);
    }
    queueSetCommandBool("INTERLOCK:PIRANI:ENable", true);
    queueCommand(QByteArray(statusCondition) + "? 0");
}

// --- Settings --------------------------------------------------------------

int RgaZ20::maxMass()
{
    const QString identity = id();
    bool ok = false;
    const int mass = identity.left(9).right(3).toInt(&ok);
    if (ok && identity.size() >= 9)
        return mass;
    qWarning() << "Unable to determine available Max Mass for device" << identity
               << ". Using Max Mass" << 120;
    return 120;
}

QByteArrayList RgaZ20::scanCommands() const
{
    return {scanAnalog, scanHistogram, scanSingle};
}

QByteArrayList RgaZ20::calibrationCommands() const
{
    return {electrometerCalibrate, calibrate};
}

void RgaZ20::applyId(const QByteArray &identity)
{
    updateIonizerGroup(isCisId(QString::fromLatin1(identity)));
}

void RgaZ20::setInitialMass(int mass)
{
    if (mass > 0 && maxMass() >= mass)
        queueSetCommandInt(scanMassInitial, mass);
}

void RgaZ20::setFinalMass(int mass)
{
    if (mass > 0 && maxMass() >= mass)
        queueSetCommandInt(scanMassFinal, mass);
}

void RgaZ20::setStepsPerAmu(int steps)
{
    if (m_table.value(scanResolution).inRange(steps))
        queueSetCommandInt(scanResolution, steps);
}

void RgaZ20::setScanRate(int index)
{
    if (index >= 0 && index < 8)
        queueSetCommandDouble(Z20Cmd::scanRate, scanRateTable.value(index), 'g', 6);
}

void RgaZ20::setScanRateValue(double rate)
{
    if (rate >= 0.08 && rate <= 260.4)
        queueSetCommandDouble(Z20Cmd::scanRate, rate, 'g', 6);
}

void RgaZ20::setEmissionCurrent(double milliAmps)
{
    if (ArgvParser::isHyv()) {
        queueSetCommandDouble("fl", milliAmps, 'g', 6);
        queryStatus();
        return;
    }
    queueSetCommandDouble(ionizerEmission, milliAmps, 'g', 6);
}

void RgaZ20::setCemVoltage(int volts)
{
    if (ArgvParser::isHyv()) {
        queueSetCommandInt("hv", volts);
        queryStatus();
        return;
    }
    queueSetCommandInt(cemVolt, volts);
}

void RgaZ20::setCemStoredGain(double gain)
{
    const CmdInfo info = m_table.value(Z20Cmd::cemStoredGain);
    if (!info.inRange(gain)) {
        qWarning() << "CEM stored gain" << gain << "out of bound [" << info.minimum << info.maximum
                   << "]"
                   << ". Set command is not sent.";
        return;
    }
    queueSetCommandDouble(Z20Cmd::cemStoredGain, gain, 'g', 6);
}

void RgaZ20::setCemStoredVoltage(int volts)
{
    const CmdInfo info = m_table.value(Z20Cmd::cemStoredVoltage);
    if (!info.inRange(volts)) {
        qWarning() << "CEM stored voltage" << volts << "out of bound [" << info.minimum
                   << info.maximum << "]"
                   << ". Set command is not sent.";
        return;
    }
    queueSetCommandInt(Z20Cmd::cemStoredVoltage, volts);
}

void RgaZ20::setElectronEnergy(int eV)
{
    queueSetCommandInt(ionizerElectronVolt, eV);
}

void RgaZ20::setFocusVoltage(int volts)
{
    queueSetCommandInt(ionizerFocusVolt, volts);
}

void RgaZ20::setIonEnergy(int eV)
{
    queueSetCommandInt(ionizerIonVolt, eV);
}

void RgaZ20::startDegas(int seconds)
{
    const CmdInfo info = m_table.value("DEGAS:TIME");
    const int duration = std::max(std::min(seconds, int(info.maximum)), int(info.minimum));
    queueSetCommandInt("DEGAS:TIME", duration);
    queueCommand("DEGAS:START");
    sendQueryCommand("DEGAS:RUNNING");
    sendQueryCommand(cemVolt);
}

void RgaZ20::stopDegas()
{
    queueCommand("DEGAS:STOP");
    // Always a fresh read after the stop: a poll still queued ahead of it
    // would report the degas as running.
    queueCommand(queryLine("DEGAS:RUNNING"));
}

void RgaZ20::calibrateElectrometer()
{
    queryStatus();
    queueCommand(electrometerCalibrate);
}

void RgaZ20::setDcOffset(double value)
{
    queueSetCommandDouble(qmfDcOffset, value, 'g', 6);
}

void RgaZ20::setDcSlope(double value)
{
    queueSetCommandDouble(qmfDcSlope, value, 'g', 6);
}

void RgaZ20::setRfOffset(double value)
{
    queueSetCommandDouble(qmfRfOffset, value, 'g', 6);
}

void RgaZ20::setRfSlope(double value)
{
    queueSetCommandDouble(qmfRfSlope, value, 'g', 6);
}

void RgaZ20::loadFactoryTune()
{
    queueCommand("CAL:FACTORY:TUNE:LOAD");
    for (const QByteArray &mnemonic : std::as_const(m_qmfTuneCommands))
        sendQueryCommand(mnemonic);
}

void RgaZ20::setPpSensitivity(double sensitivity)
{
    if (isCisHead()) {
        const int parameter = cisSensitivityParameter(m_params->cisParameter5());
        queueSetCommandIntDouble(cisParameter, parameter, sensitivity * 1000.0, 'g', 6);
        return;
    }
    queueSetCommandDouble(Z20Cmd::ppSensitivity, sensitivity, 'g', 6);
}

void RgaZ20::setTpSensitivity(double sensitivity)
{
    queueSetCommandDouble(Z20Cmd::tpSensitivity, sensitivity, 'g', 6);
}

void RgaZ20::setTotalPressureEnabled()
{
    if (!m_params->valueIsOne("PRESsure:TOTAL:ENable"))
        queueSetCommandBool("PRESsure:TOTAL:ENable", true);
}

void RgaZ20::requestTotalPressure()
{
    if (isCisHead())
        return;
    setTotalPressureEnabled();
    queryTotalPressure();
}

void RgaZ20::queryTotalPressure()
{
    if (!isCisHead())
        queueCommand(queryLine(pressureTotal));
}

void RgaZ20::initialize(int level)
{
    queueSetCommandInt(Z20Cmd::initialize, level);
}

void RgaZ20::setCisParameter5(int mode)
{
    queueSetCommandIntDouble(cisParameter, 5, mode, 'g', 6);
}

void RgaZ20::applyInitialSettings()
{
    if (!m_eventEnableMarker.isEmpty() || !m_startupMarker.isEmpty() || !m_fullStatusQueued) {
        QTimer::singleShot(500, this, &RgaZ20::applyInitialSettings);
        return;
    }
    if (!isZ20Id(id())) {
        QTimer::singleShot(250, this, &RgaZ20::applyInitialSettings);
        return;
    }
    if (isCisHead() && !m_fullStatusMarker.isEmpty()) {
        QTimer::singleShot(250, this, &RgaZ20::applyInitialSettings);
        return;
    }
    queueSetCommandBool("QMF:TUNE:AUTO:ENable", false);
    setCisInitialSettings();
}

void RgaZ20::setFilamentControl(double milliAmps)
{
    for (const char *mnemonic : {"FILament:ENable", "FILament:CONTROL:ENable"}) {
        if (m_params->valueIsOne(mnemonic))
            continue;
        const QByteArray line = QByteArray(mnemonic) + " 1";
        if (!m_pending.contains(line))
            queueCommand(line);
    }
    const QByteArray emission
        = QByteArray("FILament:CONTROL:EMISsion ") + QByteArray::number(milliAmps, 'g', 6);
    if (!m_pending.contains(emission))
        queueCommand(emission);
}

void RgaZ20::setCemStoredMass(int mass)
{
    if (m_table.value(Z20Cmd::cemStoredMass).inRange(mass))
        queueSetCommandInt(Z20Cmd::cemStoredMass, mass);
}

void RgaZ20::requestFullStatus()
{
    m_fullStatusQueued = false;
    if (!m_eventEnableMarker.isEmpty() || !m_startupMarker.isEmpty()) {
        QTimer::singleShot(100, this, &RgaZ20::requestFullStatus);
        return;
    }
    m_fullStatusMarker.clear();
    queueCommand(conditionAssert);
    QByteArray last;
    for (const QByteArray &mnemonic : std::as_const(m_fullStatusCommands)) {
        if (!m_table.value(mnemonic).queryable)
            continue;
        if (m_cisParameterCommands.contains(mnemonic))
            queueCommand(QByteArray(cisParameter) + "? "
                         + mnemonic.mid(mnemonic.lastIndexOf(':') + 1));
        else
            queueCommand(queryLine(mnemonic));
        last = mnemonic;
    }
    m_fullStatusMarker = last;
    m_fullStatusQueued = true;
}

void RgaZ20::requestIoSettings()
{
    m_ioSettingsMarker.clear();
    QByteArray last;
    for (const QByteArray &mnemonic : std::as_const(m_ioSettingsCommands)) {
        if (!m_table.value(mnemonic).queryable)
            continue;
        queueCommand(queryLine(mnemonic));
        last = mnemonic;
    }
    m_ioSettingsMarker = last;
}

void RgaZ20::queryId()
{
    queueCommand(queryLine(idUpper));
}

void RgaZ20::queryStatus()
{
    queueCommand(queryLine(statusGlobal));
}

void RgaZ20::queryCemStoredMass()
{
    queueCommand(queryLine(Z20Cmd::cemStoredMass));
}

void RgaZ20::queryFilamentControl()
{
    for (const char *mnemonic :
         {"FILament:ENable", "FILament:CONTROL:ENable", "FILament:CONTROL:EMISsion"})
        queueQueryUnlessPending(mnemonic);
}

// --- Limits of the command table -------------------------------------------

double RgaZ20::emissionCurrentMin()
{
    return entryLimit(ionizerEmission, &CmdInfo::minimum);
}
double RgaZ20::emissionCurrentMax()
{
    return entryLimit(ionizerEmission, &CmdInfo::maximum);
}
double RgaZ20::emissionCurrentDefault()
{
    return entryLimit(ionizerEmission, &CmdInfo::defaultValue);
}
int RgaZ20::electronEnergyMin()
{
    return int(entryLimit(ionizerElectronVolt, &CmdInfo::minimum));
}
int RgaZ20::electronEnergyMax()
{
    return int(entryLimit(ionizerElectronVolt, &CmdInfo::maximum));
}
int RgaZ20::electronEnergyDefault()
{
    return int(entryLimit(ionizerElectronVolt, &CmdInfo::defaultValue));
}
int RgaZ20::ionEnergyMin()
{
    return int(entryLimit(ionizerIonVolt, &CmdInfo::minimum));
}
int RgaZ20::ionEnergyMax()
{
    return int(entryLimit(ionizerIonVolt, &CmdInfo::maximum));
}
int RgaZ20::focusVoltageMin()
{
    return int(entryLimit(ionizerFocusVolt, &CmdInfo::minimum));
}
int RgaZ20::focusVoltageMax()
{
    return int(entryLimit(ionizerFocusVolt, &CmdInfo::maximum));
}
int RgaZ20::focusVoltageDefault()
{
    return int(entryLimit(ionizerFocusVolt, &CmdInfo::defaultValue));
}
double RgaZ20::ppSensitivityMin()
{
    return m_table.contains(cisParameter4) ? entryLimit(cisParameter4, &CmdInfo::minimum) * 0.001
                                           : entryLimit(Z20Cmd::ppSensitivity, &CmdInfo::minimum);
}
double RgaZ20::ppSensitivityMax()
{
    return m_table.contains(cisParameter4) ? entryLimit(cisParameter4, &CmdInfo::maximum) * 0.001
                                           : entryLimit(Z20Cmd::ppSensitivity, &CmdInfo::maximum);
}
double RgaZ20::tpSensitivityMin()
{
    return entryLimit(Z20Cmd::tpSensitivity, &CmdInfo::minimum);
}
double RgaZ20::tpSensitivityMax()
{
    return entryLimit(Z20Cmd::tpSensitivity, &CmdInfo::maximum);
}
double RgaZ20::rfOffsetMin()
{
    return entryLimit(qmfRfOffset, &CmdInfo::minimum);
}
double RgaZ20::rfOffsetMax()
{
    return entryLimit(qmfRfOffset, &CmdInfo::maximum);
}
double RgaZ20::rfSlopeMin()
{
    return entryLimit(qmfRfSlope, &CmdInfo::minimum);
}
double RgaZ20::rfSlopeMax()
{
    return entryLimit(qmfRfSlope, &CmdInfo::maximum);
}
double RgaZ20::dcOffsetMin()
{
    return entryLimit(qmfDcOffset, &CmdInfo::minimum);
}
double RgaZ20::dcOffsetMax()
{
    return entryLimit(qmfDcOffset, &CmdInfo::maximum);
}
double RgaZ20::dcSlopeMin()
{
    return entryLimit(qmfDcSlope, &CmdInfo::minimum);
}
double RgaZ20::dcSlopeMax()
{
    return entryLimit(qmfDcSlope, &CmdInfo::maximum);
}

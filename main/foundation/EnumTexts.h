#pragma once

#include <QColor>
#include <QMap>
#include <QString>
#include <QStringList>

class QDateTime;
class QLocale;

// The system's integer codes as the texts users see, and back; message
// texts of the error codes; status codes and their key texts.

// Pressure unit code to name, filled before main runs.
extern const QMap<int, QString> pressureUnitNames;
// Zoom type (SW::ZoomType) and move-marker option (SW::MoveMarkerOption) to text.
extern const QMap<int, QString> zoomTypeNames;
extern const QMap<int, QString> moveMarkerOptionNames;
extern const QString timeTriggeredHelpText;
extern const QString hwTriggeredHelpText;
// Default colours of the auxiliary signals by signal id.
extern const QMap<int, QColor> auxSignalColors;

QString averagingFunctionText(int code);
QString cisIonizerModeText(int code);
QString connectionStateText(int code);
QString hwTriggerModeText(int code);
QString leakTestUnitText(int code);
QString rgaParamGroupText(int code);
QString hyvParamGroupText(int code);
QString rtdStateText(int code);
QString scanModeText(int code);
QString scheduleModeText(int code);
QString timeUnitText(int code);
QString enabledText(bool enabled);
QString onOffText(bool on);
QString yesNoText(bool yes);
QString pressureUnitName(int code);

int pressureUnitFromText(const QString &text);
int hwTriggerModeFromText(const QString &text);
int scanModeFromText(const QString &text);
int timeUnitFromText(const QString &text);
int timeUnitSecondsFromText(const QString &text);

int timeUnitSeconds(int unit);
int rgaActivityForCfgType(int stepType);

// Text of a message code; info replaces every %1.
QString errorText(int code, const QString &info = QString());

// A status bit in the upper and a register value in the lower 16 bits.
uint makeStatusCode(uint bit, int value);
void splitStatusCode(uint code, uint &bit, int &value);
QString setBitsText(uint value);

QString ethernetStatusText(quint16 status);
QString sicpDeviceTypeName(qint16 type);

QStringList textFileHeader();
// The second line of textFileHeader for a moment, in the locale's long format
// with the time zone named once, after the time.
QString documentCreatedLine(const QLocale &locale, const QDateTime &moment);
QString parenthesized(const QString &text);
QByteArray shortMnemonic(const QByteArray &mnemonic);

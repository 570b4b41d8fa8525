/*
 * Builds the fixed-width text that heads an exported signal list and the line for each definition,
 * both through one padding helper so that titles and entries line up.
 */
#include "UdsTextExport.h"

#include "UdsCfg.h"

#include "scanplots/ScanPlotHost.h"

#include "foundation/EnumTexts.h"
#include "instrument/RgaParams.h"

#include <QCoreApplication>

namespace UdsTextExport {

namespace {

// A negative width pads on the right: "Name," gets 20 blanks to fill 25, and two more separate the
// fields. Longer text is kept whole.
QString leftPair(const QString &a, const QString &b)
{
    return QStringLiteral("%1  %2").arg(a, -FieldWidth).arg(b, -FieldWidth);
}

} // namespace

void appendDefinitionHead(QStringList &lines)
{
    lines << textFileHeader();
    const ScanPlotHost *host = ScanPlotHost::instance();
    // Without a host or its parameters the RGA section is skipped.
    if (const RgaParams *params = host ? host->rgaParams() : nullptr) {
        lines << QStringLiteral("RGA ID, %1").arg(params->id());
        lines << QString() << QString();
        params->settingsReport(lines);
    }
    const QString heading = QCoreApplication::translate("UdsTextExport", "User-Defined Signals");
    lines << QString() << QString() << heading << QString(heading.size(), QLatin1Char('-'))
          << QString();
    lines << leftPair(QStringLiteral("Name,"), QStringLiteral("Definition"));
}

QString definitionLine(const UdsCfg &cfg)
{
    return leftPair(cfg.name + QLatin1Char(','), cfg.exprText());
}

} // namespace UdsTextExport

// Writes the remote-command guides that the script editor opens: one PDF per
// command set, listing each mnemonic with its description, access and limits
// as the program's own command tables hold them.
#include "hyv/HyvCommandSet.h"
#include "instrument/CommandTable.h"
#include "instrument/RgaV00.h"
#include "instrument/RgaZ20.h"

#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace {

// The table is borrowed, not owned, and must outlive the writing of the guide. An empty title
// means that no section heading is printed.
struct Section
{
    QString title;
    const CommandTable *table;
};

QString limitText(double value)
{
    // Bounds at or beyond maxFloatBound stand for no real limit and are printed as words. Others
    // get six significant digits, so 1234567 becomes 1.23457e+06.
    if (std::abs(value) >= maxFloatBound)
        return value < 0 ? QStringLiteral("-max") : QStringLiteral("max");
    return QString::number(value, 'g', 6);
}

QString accessText(const CmdInfo &info)
{
    if (info.settable && info.queryable)
        return QStringLiteral("set, query");
    // Anything that is not settable is listed as a query.
    return info.settable ? QStringLiteral("set") : QStringLiteral("query");
}

QString limitsText(const CmdInfo &info)
{
    // Limits describe an argument to be set, so the cell stays blank for query-only commands and
    // for those with a text argument or none. A range of 0 to 100 with default 50 gives "0 .. 100
    // (default 50)".
    if (info.argumentType == CmdInfo::None || info.argumentType == CmdInfo::Text
        || !info.settable)
        return QString();
    return QStringLiteral("%1 .. %2 (default %3)")
        .arg(limitText(info.minimum), limitText(info.maximum), limitText(info.defaultValue));
}

// Lays the rows out in four columns, starting a new page when one is full.
bool writeGuide(const QString &path, const QString &title, const QList<Section> &sections)
{
    QPdfWriter writer(path);
    // Page size and resolution are set before painting begins, so they already apply to the first
    // page and to the measurements below.
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Vapomon"));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
    const int width = page.width();
    // The columns start at 0, 28, 64 and 76 percent of the width, with a gap of 20 pixels after
    // the first three. A width of 2000 gives starts of 0, 560, 1280 and 1520 and widths of 540,
    // 700, 220 and 480.
    const int columns[] = {0, width * 28 / 100, width * 64 / 100, width * 76 / 100};
    const int widths[] = {columns[1] - columns[0] - 20, columns[2] - columns[1] - 20,
                          columns[3] - columns[2] - 20, width - columns[3]};
    QFont body(QStringLiteral("Sans Serif"), 8);
    QFont heading = body;
    heading.setBold(true);
    QFont big = heading;
    big.setPointSize(14);
    int y = 0;
    // Moves a whole row to the next page if it would cross the bottom edge. It resets the shared
    // y, so callers must read y only after this call.
    const auto newPageIfNeeded = [&](int height) {
        if (y + height <= page.height())
            return;
        writer.newPage();
        y = 0;
    };
    // Takes at most four cells, as the index also selects the column.
    const auto textRow = [&](const QStringList &cells, const QFont &font) {
        painter.setFont(font);
        // Measured for the writer rather than the screen, as the two differ in resolution and text
        // would wrap at other places.
        const QFontMetrics metrics(font, &writer);
        // The tallest wrapped cell sets the height of the row, so a long description pushes the
        // next row down.
        int height = 0;
        for (int i = 0; i < cells.size(); ++i)
            height = std::max(height, metrics
                                          .boundingRect(QRect(0, 0, widths[i], 100000),
                                                        Qt::TextWordWrap, cells.at(i))
                                          .height());
        newPageIfNeeded(height);
        for (int i = 0; i < cells.size(); ++i)
            painter.drawText(QRect(columns[i], y, widths[i], height), Qt::TextWordWrap,
                             cells.at(i));
        y += height + metrics.height() / 4;
    };

    painter.setFont(big);
    const QFontMetrics bigMetrics(big, &writer);
    painter.drawText(QRect(0, y, width, bigMetrics.height()), title);
    y += bigMetrics.height() * 2;
    for (const Section &section : sections) {
        if (!section.title.isEmpty())
            textRow({section.title}, heading);
        textRow({QStringLiteral("Mnemonic"), QStringLiteral("Description"),
                 QStringLiteral("Access"), QStringLiteral("Limits")},
                heading);
        for (auto it = section.table->cbegin(); it != section.table->cend(); ++it)
            textRow({QString::fromLatin1(it.key()), it->description, accessText(*it),
                     limitsText(*it)},
                    body);
        y += QFontMetrics(body, &writer).height();
    }
    // Finishes the document while the writer still exists, and its result tells the caller whether
    // this succeeded.
    return painter.end();
}

} // namespace

// Expects the output folder as its first argument. Returns 2 if it is missing, 1 if the folder or
// a guide could not be written, and 0 when all are done.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Creates missing parent folders as well, and succeeds if the folder is already there.
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    bool ok = writeGuide(folder.filePath(QStringLiteral("MSQ100-remoteCommands.pdf")),
                         QStringLiteral("Series V00 RGA Remote Commands"),
                         {{QString(), &RgaV00::commandTableFor(false)}});
    // The call stands to the left of &&, so this guide is written even if the previous one failed,
    // and the failure is still remembered.
    ok = writeGuide(folder.filePath(QStringLiteral("MSQ120-remoteCommands.pdf")),
                    QStringLiteral("Series Z20 RGA Remote Commands"),
                    {{QString(), &RgaZ20::commandTableFor(false)}})
      && ok;
    // The four HYV model families share one guide, each as a section with its own heading and
    // table.
    QList<Section> hyv;
    for (int family : {HyvCommandSet::PlainFamily, HyvCommandSet::LtFamily,
                       HyvCommandSet::HtFamily, HyvCommandSet::PmFamily})
        hyv << Section{QStringLiteral("Model family %1").arg(family),
                       &HyvCommandSet::cmdTable(family)};
    ok = writeGuide(folder.filePath(QStringLiteral("HYV-remoteCommands.pdf")),
                    QStringLiteral("HYV Analyzer Remote Commands"), hyv)
      && ok;
    return ok ? 0 : 1;
}

/*
 * Exports a plot in three steps: ask for a file name, render the document into memory, then
 * replace the target on disk. The suffix of the returned name selects the format, not the chosen
 * filter. For each format Qwt's render() calls back into renderCanvas, which is where the logo is
 * added. Error texts come up through a pointer argument and end in lastError. The folder of the
 * last export is shared by all renderers of the process.
 */
#include "PlotRenderer.h"

#include "DialogHooks.h"
#include "PlotDefaults.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <qwt_plot.h>

namespace {

// The folder of the last export, for the whole program run.
QString &lastExportFolder()
{
    // Empty until an export names a folder. Callers assign through the returned reference.
    static QString folder;
    return folder;
}

// Writes the file as a whole: the bytes go to a new file beside it, which
// replaces the old one only when every byte is on disk, so a failed export
// (a full disk) leaves the old file as it was and nothing cut behind.
// Unbuffered, so that every failed write is seen before the commit.
bool saveWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = file.errorString();
        return false;
    }
    // One write may take fewer bytes than offered: if 6 of 10 are taken, the next round offers the
    // remaining 4 from offset 6.
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        // Zero counts as a failure too; otherwise the loop would never end.
        if (written <= 0) {
            *error = file.errorString();
            file.cancelWriting();
            return false;
        }
        done += written;
    }
    // Only here does the new file take the old one's place, and this step can fail as well.
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

PlotRenderer::PlotRenderer(QObject *parent)
    : QwtPlotRenderer(parent)
{
    const QString images = tr("Images");
    // Keys must match the names QImageWriter reports. It may list both "jpg" and "jpeg"; only the
    // first is a key, so the dialog shows one JPEG entry covering both suffixes. The same holds
    // for "tif" and "tiff".
    m_imageFilters.insert(QStringLiteral("bmp"),
                          QStringLiteral("Bitmap ") + images + QStringLiteral(" (*.bmp)"));
    m_imageFilters.insert(QStringLiteral("gif"),
                          QStringLiteral("GIF ") + images + QStringLiteral(" (*.gif)"));
    m_imageFilters.insert(QStringLiteral("jpg"),
                          QStringLiteral("JPEG ") + images + QStringLiteral(" (*.jpg;*.jpeg)"));
    m_imageFilters.insert(QStringLiteral("png"),
                          QStringLiteral("PNG ") + images + QStringLiteral(" (*.png)"));
    m_imageFilters.insert(QStringLiteral("tif"),
                          QStringLiteral("TIFF ") + images + QStringLiteral(" (*.tif;*.tiff)"));
}

PlotRenderer::~PlotRenderer() = default;

bool PlotRenderer::exportTo(QwtPlot *plot, const QString &documentName, const QSizeF &sizeMM,
                            int resolution)
{
    // Cleared first, so a cancelled dialog does not leave the error of an earlier export behind.
    m_lastError.clear();
    if (!plot)
        return false;

    QStringList filters;
    filters << QStringLiteral("PDF ") + tr("Documents") + QStringLiteral(" (*.pdf)")
            << QStringLiteral("SVG ") + tr("Documents") + QStringLiteral(" (*.svg)");
    QString selectedFilter;
    // Image formats are offered only if the installed Qt plugins can write them; PDF and SVG do
    // not depend on that list.
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    for (const QByteArray &format : writable) {
        const QString extension = QString::fromLatin1(format);
        const auto filter = m_imageFilters.constFind(extension);
        if (filter == m_imageFilters.constEnd())
            continue;
        filters << filter.value();
        // Preselects the filter fitting the proposed name, ignoring case: "plot.PNG" selects PNG.
        // A name ending in pdf or svg leaves the selection empty.
        if (documentName.endsWith(extension, Qt::CaseInsensitive))
            selectedFilter = filter.value();
    }

    QString proposal = documentName;
    const QFileInfo documentInfo(documentName);
    // True for a bare name: "plot.png" is proposed in the last folder, while "/data/plot.png"
    // keeps its own and makes "/data" the remembered one, even if the dialog is then cancelled.
    if (documentInfo.fileName() == documentName) {
        if (!lastExportFolder().isEmpty())
            proposal = lastExportFolder() + QLatin1Char('/') + documentName;
    } else {
        lastExportFolder() = documentInfo.path();
    }

    // The name comes back with a suffix the export writes (the chosen
    // filter's when the user typed none), asked about as completed.
    const QString fileName = Graphora::getSaveFileName(nullptr, tr("Export File Name"), proposal,
                                                       filters.join(QStringLiteral(";;")),
                                                       &selectedFilter, plot->window());
    if (fileName.isEmpty())
        return false;
    lastExportFolder() = QFileInfo(fileName).absolutePath();
    const QFileInfo target(fileName);

    QString error;
    const QByteArray document
        = renderDocumentBytes(plot, target.suffix().toLower(), sizeMM, resolution, &error);
    // The short circuit keeps the disk untouched when rendering failed; either step leaves its
    // reason in error.
    if (document.isEmpty() || !saveWhole(target.absoluteFilePath(), document, &error)) {
        m_lastError = tr("Failed to write %1: %2")
                          .arg(QDir::toNativeSeparators(target.absoluteFilePath()), error);
        qWarning().noquote() << "Cannot write the exported plot to" << target.absoluteFilePath()
                             << error;
        return false;
    }
    return true;
}

// The document as Qwt's renderDocument writes it, but into memory, so that
// what each writer reports is seen before any file is touched.
QByteArray PlotRenderer::renderDocumentBytes(QwtPlot *plot, const QString &format,
                                             const QSizeF &sizeMM, int resolution, QString *error)
{
    // isEmpty() is already true when one of the two sides is zero or negative.
    if (sizeMM.isEmpty() || resolution <= 0) {
        *error = tr("The plot has no size.");
        return {};
    }
    // Goes into the PDF and SVG metadata only; the fallback is not drawn on the plot.
    QString title = plot->title().text();
    if (title.isEmpty())
        title = QStringLiteral("Plot Document");
    const double mmToInch = 1.0 / 25.4;
    // In dots: 300 mm at 300 DPI become 300 / 25.4 * 300, about 3543.
    const QRectF documentRect(QPointF(0.0, 0.0), sizeMM * mmToInch * resolution);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bool rendered = false;
    if (format == QLatin1String("pdf")) {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(sizeMM, QPageSize::Millimeter));
        writer.setTitle(title);
        // Without margins the painter's origin is the page corner, so documentRect covers the
        // whole page.
        writer.setPageMargins(QMarginsF());
        writer.setResolution(resolution);
        QPainter painter;
        rendered = painter.begin(&writer);
        if (rendered) {
            render(plot, &painter, documentRect);
            // The document is completed in end(), so its result counts as much as that of begin().
            rendered = painter.end();
        }
    } else if (format == QLatin1String("svg")) {
        QSvgGenerator generator;
        generator.setTitle(title);
        generator.setOutputDevice(&buffer);
        generator.setResolution(resolution);
        // Makes one SVG unit one dot, the unit documentRect is measured in.
        generator.setViewBox(documentRect);
        QPainter painter;
        rendered = painter.begin(&generator);
        if (rendered) {
            render(plot, &painter, documentRect);
            rendered = painter.end();
        }
    } else {
        const QRect imageRect = documentRect.toRect();
        // Image files store dots per metre: 300 DPI become 11811.
        const int dotsPerMeter = qRound(resolution * mmToInch * 1000.0);
        QImage image(imageRect.size(), QImage::Format_ARGB32);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        // A new QImage holds uninitialised pixels, so it must be filled before painting.
        image.fill(QColor(Qt::white).rgb());
        QPainter painter(&image);
        render(plot, &painter, imageRect);
        painter.end();
        // A suffix no plugin can write is accepted until here; write() then fails and supplies the
        // error text.
        QImageWriter writer(&buffer, format.toLatin1());
        rendered = writer.write(image);
        if (!rendered)
            *error = writer.errorString();
    }
    // Empty output is treated as a failure, so exportTo can take an empty array as the sign of
    // one.
    if (!rendered || bytes.isEmpty()) {
        if (error->isEmpty())
            *error = tr("Nothing could be rendered.");
        return {};
    }
    return bytes;
}

void PlotRenderer::renderCanvas(const QwtPlot *plot, QPainter *painter, const QRectF &canvasRect,
                                const QwtScaleMap *maps) const
{
    // The base class draws first, so that the logo lies on top of the canvas contents.
    QwtPlotRenderer::renderCanvas(plot, painter, canvasRect, maps);
    renderLogo(plot, painter, canvasRect);
}

void PlotRenderer::renderLogo(const QwtPlot *, QPainter *painter, const QRectF &canvasRect) const
{
    // A painter that is not active has no paint engine.
    if (!painter || !painter->paintEngine()) {
        qCritical() << "Invalid painter or paintEngine"
                    << "PlotRenderer::renderLogo" << canvasRect;
        return;
    }
    const QImage logo = logoImage(PlotDefault::Export::LogoRenderHeight);
    // A missing logo does not fail the export; the plot just goes out without it.
    if (logo.isNull())
        return;
    const int margin = PlotDefault::Export::LogoRenderMargin;
    // With the canvas edge at 1000, its top at 50 and a logo of 80 by 40, the logo starts at 910,
    // 60.
    const QRectF target(canvasRect.right() - logo.width() - margin, canvasRect.top() + margin,
                        logo.width(), logo.height());
    // Qwt goes on using this painter, so its state must come back unchanged.
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(target, logo);
    painter->restore();
}

QImage PlotRenderer::logoImage(int height) const
{
    QImage logo(QStringLiteral(":images/KVB-logo-black.png"));
    if (logo.isNull()) {
        qWarning() << "Failed to load KVB logo";
        return {};
    }
    // Multiplying first keeps the integer division precise: 500 by 200 at height 40 gives 100,
    // while dividing first would give 80. The null check above also rules out a zero height.
    const int width = logo.width() * height / logo.height();
    return logo.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

#include "PlotRenderer.h"

#include "DialogHooks.h"
#include "PlotDefaults.h"

#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <qwt_plot.h>

namespace {

// The folder of the last export, for the whole program run.
QString &lastExportFolder()
{
    static QString folder;
    return folder;
}

// "png" from "PNG Images (*.png)", "jpg" from "... (*.jpg;*.jpeg)".
QString firstExtensionOf(const QString &filter)
{
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([^;) ]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

// A free name beside the target for rendering into. The file itself is left to
// the renderer, which creates it with the permissions of any new file (a
// temporary file would be private to its owner).
QString reservePartialName(const QFileInfo &target)
{
    QTemporaryFile reserved(target.absolutePath() + QStringLiteral("/.export-XXXXXX.")
                            + target.suffix());
    if (!reserved.open())
        return {};
    const QString name = reserved.fileName();
    reserved.close();
    reserved.remove();
    return name;
}

bool canRender(const QString &suffix)
{
    const QString format = suffix.toLower();
    return format == QLatin1String("pdf") || format == QLatin1String("svg")
        || QImageWriter::supportedImageFormats().contains(format.toLatin1());
}

} // namespace

PlotRenderer::PlotRenderer(QObject *parent)
    : QwtPlotRenderer(parent)
{
    const QString images = tr("Images");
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
    if (!plot)
        return false;

    QStringList filters;
    filters << QStringLiteral("PDF ") + tr("Documents") + QStringLiteral(" (*.pdf)")
            << QStringLiteral("SVG ") + tr("Documents") + QStringLiteral(" (*.svg)");
    QString selectedFilter;
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    for (const QByteArray &format : writable) {
        const QString extension = QString::fromLatin1(format);
        const auto filter = m_imageFilters.constFind(extension);
        if (filter == m_imageFilters.constEnd())
            continue;
        filters << filter.value();
        if (documentName.endsWith(extension, Qt::CaseInsensitive))
            selectedFilter = filter.value();
    }

    QString proposal = documentName;
    const QFileInfo documentInfo(documentName);
    if (documentInfo.fileName() == documentName) {
        if (!lastExportFolder().isEmpty())
            proposal = lastExportFolder() + QLatin1Char('/') + documentName;
    } else {
        lastExportFolder() = documentInfo.path();
    }

    QString fileName
        = Graphora::getSaveFileName(nullptr, tr("Export File Name"), proposal,
                                    filters.join(QStringLiteral(";;")), &selectedFilter);
    if (fileName.isEmpty())
        return false;
    lastExportFolder() = QFileInfo(fileName).absolutePath();

    // A suffix nothing can write gets the chosen filter's extension, so that the
    // user's choice is not silently dropped.
    if (!canRender(QFileInfo(fileName).suffix())) {
        const QString extension = firstExtensionOf(selectedFilter);
        fileName += QLatin1Char('.') + (extension.isEmpty() ? QStringLiteral("png") : extension);
    }
    const QFileInfo target(fileName);

    // Render next to the target and replace it only when something was written,
    // so that a failed export neither reports success nor destroys an old file.
    const QString partialName = reservePartialName(target);
    if (partialName.isEmpty()) {
        qWarning() << "Cannot write the exported plot to" << target.absoluteFilePath();
        return false;
    }
    renderDocument(plot, partialName, target.suffix().toLower(), sizeMM, resolution);
    if (QFileInfo(partialName).size() <= 0) {
        QFile::remove(partialName);
        qWarning() << "Rendering the plot into" << target.absoluteFilePath() << "wrote nothing";
        return false;
    }
    const bool replacing = target.exists();
    const QFile::Permissions permissions = target.permissions();
    if (replacing && !QFile::remove(target.absoluteFilePath())) {
        QFile::remove(partialName);
        qWarning() << "Cannot replace" << target.absoluteFilePath();
        return false;
    }
    if (!QFile::rename(partialName, target.absoluteFilePath())) {
        QFile::remove(partialName);
        qWarning() << "Cannot write the exported plot to" << target.absoluteFilePath();
        return false;
    }
    if (replacing)
        QFile::setPermissions(target.absoluteFilePath(), permissions);
    return true;
}

void PlotRenderer::renderCanvas(const QwtPlot *plot, QPainter *painter, const QRectF &canvasRect,
                                const QwtScaleMap *maps) const
{
    QwtPlotRenderer::renderCanvas(plot, painter, canvasRect, maps);
    renderLogo(plot, painter, canvasRect);
}

void PlotRenderer::renderLogo(const QwtPlot *, QPainter *painter, const QRectF &canvasRect) const
{
    if (!painter || !painter->paintEngine()) {
        qCritical() << "Invalid painter or paintEngine"
                    << "PlotRenderer::renderLogo" << canvasRect;
        return;
    }
    const QImage logo = logoImage(PlotDefault::Export::LogoRenderHeight);
    if (logo.isNull())
        return;
    const int margin = PlotDefault::Export::LogoRenderMargin;
    const QRectF target(canvasRect.right() - logo.width() - margin, canvasRect.top() + margin,
                        logo.width(), logo.height());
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
    const int width = logo.width() * height / logo.height();
    return logo.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

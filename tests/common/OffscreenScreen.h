#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// The offscreen platform's description of one screen of the given size at
// 96 dpi, written to the file; true once it is whole on disk.
inline bool writeOffscreenScreen(const QString &path, QSize size)
{
    const QJsonObject config {
        {QStringLiteral("screens"),
         QJsonArray {QJsonObject {{QStringLiteral("name"), QStringLiteral("Screen")},
                                  {QStringLiteral("width"), size.width()},
                                  {QStringLiteral("height"), size.height()},
                                  {QStringLiteral("logicalDpi"), 96},
                                  {QStringLiteral("logicalBaseDpi"), 96}}}}};
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(config).toJson()) > 0
        && file.flush();
}

// Run offscreen, the application made after this call gets one screen of
// the given size (a laptop's, say) instead of the platform's default. The
// folder returned holds its description and must outlive the application;
// on any other platform nothing changes.
inline std::unique_ptr<QTemporaryDir> useOffscreenScreen(QSize size)
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen"))
        return nullptr;
    auto folder = std::make_unique<QTemporaryDir>();
    const QString path = folder->filePath(QStringLiteral("screen.json"));
    if (!folder->isValid() || !writeOffscreenScreen(path, size))
        return nullptr;
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
    return folder;
}

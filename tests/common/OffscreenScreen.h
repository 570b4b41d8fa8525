#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// The offscreen platform's description of the screens, each at its place on
// the desktop and at 96 dpi, written to the file; true once it is whole on
// disk.
inline bool writeOffscreenScreens(const QString &path, const QList<QRect> &screens)
{
    QJsonArray described;
    for (const QRect &screen : screens)
        described.append(QJsonObject {
            {QStringLiteral("name"), described.isEmpty()
                                         ? QStringLiteral("Screen")
                                         : QStringLiteral("Screen %1").arg(described.size() + 1)},
            {QStringLiteral("x"), screen.x()},
            {QStringLiteral("y"), screen.y()},
            {QStringLiteral("width"), screen.width()},
            {QStringLiteral("height"), screen.height()},
            {QStringLiteral("logicalDpi"), 96},
            {QStringLiteral("logicalBaseDpi"), 96}});
    const QJsonObject config {{QStringLiteral("screens"), described}};
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(config).toJson()) > 0
        && file.flush();
}

// One screen of the given size.
inline bool writeOffscreenScreen(const QString &path, QSize size)
{
    return writeOffscreenScreens(path, {QRect(QPoint(0, 0), size)});
}

// Run offscreen, the application made after this call gets the screens
// (a laptop's, say) instead of the platform's default. The folder returned
// holds their description and must outlive the application; on any other
// platform nothing changes.
inline std::unique_ptr<QTemporaryDir> useOffscreenScreens(const QList<QRect> &screens)
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen"))
        return nullptr;
    auto folder = std::make_unique<QTemporaryDir>();
    const QString path = folder->filePath(QStringLiteral("screen.json"));
    if (!folder->isValid() || !writeOffscreenScreens(path, screens))
        return nullptr;
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
    return folder;
}

// One screen of the given size.
inline std::unique_ptr<QTemporaryDir> useOffscreenScreen(QSize size)
{
    return useOffscreenScreens({QRect(QPoint(0, 0), size)});
}

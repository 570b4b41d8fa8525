#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// Geometry values as "@Rect(x y w h)", "@Size(w h)" and "@Point(x y)" texts,
// and integer-keyed maps as variant maps, for command lines and the settings store.

QString geometryTextFromVariant(const QVariant &value);
QVariant variantFromGeometryText(const QString &text);

void intBoolMapFromVariantMap(const QVariantMap &source, QMap<int, bool> &target);
QVariantMap variantMapFromIntBoolMap(const QMap<int, bool> &source);
void intIntMapFromVariantMap(const QVariantMap &source, QMap<int, int> &target);
QVariantMap variantMapFromIntIntMap(const QMap<int, int> &source);

/*
 * Converts values to and from forms that can be kept as text or as variant maps, with one function
 * for each direction. A geometry goes out as a tagged text and is recognised by that tag on the
 * way back; a text that does not fit gives an invalid variant. The map readers add to the target
 * they are given and pass over entries whose key is no integer.
 */
#include "ValueTexts.h"

#include <QPoint>
#include <QRect>
#include <QRegularExpression>
#include <QSize>

QString geometryTextFromVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QRect: {
        const QRect rect = value.toRect();
        return QStringLiteral("@Rect(%1 %2 %3 %4)")
            .arg(rect.x())
            .arg(rect.y())
            .arg(rect.width())
            .arg(rect.height());
    }
    case QMetaType::QSize: {
        const QSize size = value.toSize();
        return QStringLiteral("@Size(%1 %2)").arg(size.width()).arg(size.height());
    }
    case QMetaType::QPoint: {
        const QPoint point = value.toPoint();
        return QStringLiteral("@Point(%1 %2)").arg(point.x()).arg(point.y());
    }
    // Other types end here, an invalid variant included; variantFromGeometryText reads this text
    // back as an invalid variant.
    default:
        return QStringLiteral("@Invalid()");
    }
}

QVariant variantFromGeometryText(const QString &text)
{
    if (!text.startsWith(QLatin1Char('@')) || !text.endsWith(QLatin1Char(')')))
        return QVariant();
    static const QRegularExpression head(QStringLiteral("^@\\S+\\("));
    static const QRegularExpression tail(QStringLiteral("\\)$"));
    QString body = text;
    body.remove(head);
    body.remove(tail);
    // Empty parts are kept so that a doubled blank raises the count: "1  2" gives three parts and
    // is refused as a size.
    const QStringList parts = body.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    // Parts that are no numbers count as 0, as the settings store reads them.
    auto number = [&parts](int i) { return parts.at(i).toInt(nullptr, 10); };
    if (text.startsWith(QLatin1String("@Rect(")) && parts.size() == 4)
        return QRect(number(0), number(1), number(2), number(3));
    if (text.startsWith(QLatin1String("@Size(")) && parts.size() == 2)
        return QSize(number(0), number(1));
    if (text.startsWith(QLatin1String("@Point(")) && parts.size() == 2)
        return QPoint(number(0), number(1));
    return QVariant();
}

void intBoolMapFromVariantMap(const QVariantMap &source, QMap<int, bool> &target)
{
    // Entries already in target stay unless source has the same key. Of "01" and "1", both key 1,
    // the later in text order, "1", wins.
    for (auto it = source.cbegin(); it != source.cend(); ++it) {
        bool ok = false;
        const int key = it.key().toInt(&ok, 10);
        if (ok)
            target.insert(key, it.value().toBool());
    }
}

QVariantMap variantMapFromIntBoolMap(const QMap<int, bool> &source)
{
    QVariantMap map;
    // The new keys sort as text, so 10 comes before 2; reading them back into a map of integers
    // restores the order.
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        map.insert(QString::number(it.key()), QVariant(it.value()));
    return map;
}

void intIntMapFromVariantMap(const QVariantMap &source, QMap<int, int> &target)
{
    for (auto it = source.cbegin(); it != source.cend(); ++it) {
        bool keyOk = false;
        bool valueOk = false;
        const int key = it.key().toInt(&keyOk, 10);
        const int value = it.value().toInt(&valueOk);
        // An entry whose value is no number is left out rather than stored as 0.
        if (keyOk && valueOk)
            target.insert(key, value);
    }
}

QVariantMap variantMapFromIntIntMap(const QMap<int, int> &source)
{
    QVariantMap map;
    for (auto it = source.cbegin(); it != source.cend(); ++it)
        map.insert(QString::number(it.key()), QVariant(it.value()));
    return map;
}

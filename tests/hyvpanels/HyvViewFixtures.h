#pragma once

#include "hyvpanels/HyvMeasData.h"

#include <QDateTime>
#include <QTimeZone>
#include <QtTest>

#include <cstdlib>
#include <ctime>

inline const QString fixtureId = QStringLiteral("KVB_HYV,S/N:12345,V.1.00");

// Text tables carry local times: the tests read them in UTC.
inline void useUtcTime()
{
    qputenv("TZ", "UTC");
    tzset();
}

// A family-10 history of three samples, 0, 10.5 and 21 s after its start,
// from a connection made at 05:06:07.089 on 4 March 2026 (UTC).
inline void fillFixtureHistory(HyvMeasData &history)
{
    const QDateTime connected(QDate(2026, 3, 4), QTime(5, 6, 7, 89), Qt::UTC);
    history.setConnection(fixtureId, connected);
    history.setStartTime(connected.addSecs(2));
    const QList<double> times = {0.0, 10500.0, 21000.0};
    const QMap<int, QList<double>> values = {
        {2000, {0.5, 0.25, 0.125}},       {2010, {1.5e-3, 2e-3, 2.5e-3}},
        {2020, {4.2e-9, 4.4e-9, 4.6e-9}}, {2100, {23.4, 24.0, 31.0}},
        {2110, {255, 255, 255}},          {2120, {40.0, 40.5, 41.0}},
        {2130, {255, 120.0, 255}},        {2140, {100.25, 100.5, 255}},
        {2200, {0.0, 30.0, 60.0}},        {2300, {250, 251, 252}},
    };
    for (int i = 0; i < times.size(); ++i) {
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            history.appendValue(it.key(), it.value().at(i));
        history.appendTime(times.at(i));
    }
}

// The text of a right-aligned table cell: the text and a comma in 25
// characters, then two blanks.
inline QString cell(const QString &text)
{
    return QString(25 - text.size() - 1, QLatin1Char(' ')) + text + QStringLiteral(",  ");
}

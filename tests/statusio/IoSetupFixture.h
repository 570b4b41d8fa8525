#pragma once

#include "common/ScriptedRga.h"

#include <QApplication>
#include <QByteArrayList>
#include <QMessageBox>
#include <QWidget>

// The I/O settings of a series Z20 instrument as it leaves the factory:
// voltage output manual at 5 V, current output off, loop supply 0 V,
// thresholds 3 V and 4 mA, both triggers off.
inline QMap<QByteArray, QByteArray> factoryIoValues()
{
    return {{"VOUTput:ENable", "1"},
            {"IOUTput:ENable", "0"},
            {"VOUTput:SELection", "-1"},
            {"IOUTput:SELection", "-1"},
            {"VOUTput:MANual", "5"},
            {"IOUTput:MANual", "4"},
            {"VOUTput:MINout", "0"},
            {"VOUTput:MAXout", "10"},
            {"IOUTput:MINout", "4"},
            {"IOUTput:MAXout", "20"},
            {"IINput:LOOP", "0"},
            {"IINput:OVERPRESSURE:ENable", "0"},
            {"IINput:OVERPRESSURE:THRESHOLD", "4"},
            {"VINput:OVERPRESSURE:ENable", "0"},
            {"VINput:OVERPRESSURE:THRESHOLD", "3"},
            {"PRESsure:SENSitivity:PARTIAL", "0.1"}};
}

// The lines from index on that set something (queries left out).
inline QByteArrayList setLines(const QByteArrayList &lines, qsizetype from = 0)
{
    QByteArrayList sets;
    for (qsizetype i = from; i < lines.size(); ++i) {
        if (!lines.at(i).contains('?'))
            sets << lines.at(i);
    }
    return sets;
}

// The lines from index on that ask something.
inline QByteArrayList queryLines(const QByteArrayList &lines, qsizetype from = 0)
{
    QByteArrayList queries;
    for (qsizetype i = from; i < lines.size(); ++i) {
        if (lines.at(i).contains('?'))
            queries << lines.at(i);
    }
    return queries;
}

// The visible message box of that name, or null.
inline QMessageBox *shownBox(const QString &objectName)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && box->objectName() == objectName)
            return box;
    }
    return nullptr;
}

inline void closeBoxes()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMessageBox *>(widget))
            widget->close();
    }
}

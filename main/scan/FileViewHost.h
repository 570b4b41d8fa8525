#pragma once

#include <QJsonObject>
#include <QObject>

struct CDisplayAttributes;

// The views that show the data files: a file's view part is saved from and
// loaded into them, and a file's data unit and a legacy document's display
// settings are applied to them. The dock manager is one.
class FileViewHost : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The view of a data file whose values are in fileUnit (a pressure unit
    // code): values of the view that have a unit (alarm thresholds) are
    // written in it, and read in it where the view names no unit; -1 keeps
    // them in the unit of the steps' data. viewFile names where the view was
    // read, for the log lines of what it could not take.
    // 0 when the views were restored, else a code.
    virtual int loadView(const QJsonObject &view, int fileUnit = -1,
                         const QString &viewFile = QString())
        = 0;
    virtual void saveView(QJsonObject &view, int fileUnit = -1) = 0;
    virtual void applyFileDataUnit(int unit) = 0;
    // For the view of step dockIndex, from a document whose values are in fileUnit.
    virtual void applyLegacyDisplayAttributes(int dockIndex, const CDisplayAttributes &record,
                                              int fileUnit) = 0;
};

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

    // 0 when the views were restored, else a code.
    virtual int loadView(const QJsonObject &view) = 0;
    virtual void saveView(QJsonObject &view) = 0;
    virtual void applyFileDataUnit(int unit) = 0;
    // For the view of step dockIndex.
    virtual void applyLegacyDisplayAttributes(int dockIndex, const CDisplayAttributes &record) = 0;
};

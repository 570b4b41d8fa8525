#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The JSON and text file helpers beside the data files: the view file's
// name, JSON object files and the text exports of plots, tables and logs.
// Stateless; every operation is static.
class ViewFileManager : public QObject
{
    Q_OBJECT

public:
    // Name (without folder) of the view file of a data file: a final
    // "rgadata" becomes "rgaview"; a name not ending so gets ".rgaview"
    // appended, so that a view file never replaces its data file.
    static QString viewFileName(const QString &dataFilePath);
    // The view file's full path: the data file's folder and viewFileName.
    static QString viewFilePath(const QString &dataFilePath);

    // 0 ok, 201 cannot open, 207 empty file or document, 205 parse error or
    // not an object, 212 more than the memory this process can take.
    static int readJsonFile(const QString &path, QJsonObject &jObj);
    // Writes the object compactly, replacing the file as a whole.
    static bool writeJsonFile(const QString &path, const QJsonObject &jObj,
                              QString *error = nullptr);

    // Each line followed by "\n"; false (with a critical log line and the
    // system's reason in error) when the file cannot be written.
    static bool writeLinesToFile(const QString &path, const QStringList &lines,
                                 QString *error = nullptr);
    static bool appendLinesToFile(const QString &path, const QStringList &lines,
                                  QString *error = nullptr);
    // Asks the user for a text file and writes the lines to it; a failure
    // is shown in a message with the file and the system's reason. False
    // when cancelled or failed.
    static bool exportTextData(QWidget *parent, const QStringList &lines);

    // Where the export dialog starts and where a chosen file's folder is
    // remembered: the main window installs its last data file folder. An
    // empty query starts in ".".
    using LocationQuery = std::function<QString()>;
    using LocationStore = std::function<void(const QString &filePath)>;
    static void setLocationFunctions(LocationQuery query, LocationStore store);
};

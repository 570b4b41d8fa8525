#pragma once

#include <QString>

class DeviceProxy;
class FileManager;

// The calls the main window's file commands make of the data files, so
// that the commands can be driven against a recording double.
class DataFileAccess
{
public:
    virtual ~DataFileAccess() = default;

    virtual QString currentDataFileName() const = 0;
    // Whether the data file is the temporary file this window's run wrote.
    virtual bool isTemporaryDataFile() const = 0;
    virtual bool removeTemporaryDataFile() = 0;
    // The user chose to go on without saving the last run, asked before a
    // connection; withdrawn once that connection was made or failed.
    virtual void letRunGo() = 0;
    virtual void withdrawRunLetGo() = 0;
    // Whether cycles of the last run are in no file the user named (only in
    // its temporary file, or in no file at all), whatever the steps show.
    virtual bool holdsUnsavedRun() const = 0;
    // Readers by file kind: 0 read, 2 cancelled by the user, else a code.
    virtual int openDataFile(const QString &path) = 0;
    virtual int openLegacyDataFile(const QString &path) = 0;
    virtual int openLegacyTextDataFile(const QString &path) = 0;
    // The reader's own text of its last failure or remark; empty without one.
    virtual QString lastErrorMessage() const = 0;
    // Why the view file of the run file last opened could not be read; empty
    // when it was read or there is none.
    virtual QString viewFileProblem() const = 0;
    // 0 loaded, 1 loaded with remarks, 2 declined, else a code.
    virtual int loadConfigFromFile(const QString &path, DeviceProxy *proxy) = 0;
    virtual bool pressureReductionEnabled() const = 0;
    virtual double pressureReductionFactor() const = 0;
};

// The file manager behind those calls.
class FileManagerAccess : public DataFileAccess
{
public:
    explicit FileManagerAccess(FileManager *files);

    QString currentDataFileName() const override;
    bool isTemporaryDataFile() const override;
    bool removeTemporaryDataFile() override;
    void letRunGo() override;
    void withdrawRunLetGo() override;
    bool holdsUnsavedRun() const override;
    int openDataFile(const QString &path) override;
    int openLegacyDataFile(const QString &path) override;
    int openLegacyTextDataFile(const QString &path) override;
    QString lastErrorMessage() const override;
    QString viewFileProblem() const override;
    int loadConfigFromFile(const QString &path, DeviceProxy *proxy) override;
    bool pressureReductionEnabled() const override;
    double pressureReductionFactor() const override;

private:
    FileManager *m_files;
    // Why the last run file was refused before the file manager saw it.
    QString m_refusal;
};

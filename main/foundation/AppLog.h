#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <memory>
#include <string>

// Process-wide logging: one asynchronous worker writing one file per process,
// fed by a Qt message handler that filters by level.

// Threshold of the level filter; a message is written when its rank is not
// above it. 3 (INFO and above) until the advanced settings file is read.
extern int logLevel;

// Full path of this process's log file; empty when there is none.
extern QString logFileName;

namespace AppLog {

enum class Level { Debug = 100, Info = 300, Warning = 500, Critical = 501, Fatal = 1000 };

const char *levelText(Level level);
int levelRank(Level level);
Level levelForMessageType(QtMsgType type);

// The prefix of every log line: "2026/12/12 13:20:57 123456<TAB>INFO<TAB>".
std::string formatLogDetails(std::chrono::system_clock::time_point time, Level level);

// The message text as written: the text, and " (file:line, function)" when
// the context names its source file.
QString composeLogText(const QMessageLogContext &context, const QString &message);

// Whether the handler keeps a message at the given threshold.
bool passesFilter(QtMsgType type, const QString &message, int threshold);

// The asynchronous log worker with its single file sink, flushed after
// every record.
class LogWorker
{
public:
    LogWorker();
    ~LogWorker();
    LogWorker(const LogWorker &) = delete;
    LogWorker &operator=(const LogWorker &) = delete;

    // Adds the file sink "<folder>/<prefix>.<id>.<stamp>.log", a file made new
    // for the user alone. When the file cannot be made (or something, a link
    // too, already has its name) the worker runs without a sink and this
    // returns false.
    bool addFileSink(const QString &folder, const QString &prefix, const QString &id);
    QString fileName() const;

    void write(Level level, const QString &text);
    // Writes everything still queued, then stops the worker thread.
    void shutdown();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The folder for the log files: "<tempFolder>/Vapomon" when it is this user's
// own, private folder (made so when missing), else "<tempFolder>/Vapomon-<uid>"
// under the same rule. A link or another user's folder is never used. Empty
// when neither will do.
QString logFolder(const QString &tempFolder);

// The worker that the message handler writes to (none: nothing is written).
void setWorker(LogWorker *worker);
LogWorker *worker();

// The platform's default handler, captured before main runs.
QtMessageHandler previousHandler();

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

} // namespace AppLog

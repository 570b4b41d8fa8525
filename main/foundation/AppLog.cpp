/*
 * Carries Qt messages into a log file through a background thread. messageHandler filters each
 * message by logLevel, gives those it keeps to the current LogWorker and then to the handler that
 * was installed before. The worker queues the text on an spdlog logger; the single pool thread has
 * LineFormatter lay out the line and DescriptorSink write it. To set this up, take a folder from
 * logFolder, add the file sink, and only then make the worker current with setWorker.
 */
#include "AppLog.h"
#include "PrivateLogFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/formatter.h>
#include <spdlog/sinks/base_sink.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>

#include <unistd.h>

int logLevel = 3;
QString logFileName;

namespace AppLog {

namespace {

// Captured during static initialisation: installing no handler restores the
// default one and hands it back.
const QtMessageHandler s_previousHandler = qInstallMessageHandler(nullptr);

// Atomic because Qt may call the handler from any thread. The pointer owns nothing: whoever
// installs a worker must clear it here before destroying that worker.
std::atomic<LogWorker *> s_worker{nullptr};

// Must stay the inverse of levelFromSpdlog, which recovers the level when the line is laid out.
// The names shift by one: our Critical is spdlog's err, our Fatal its critical.
spdlog::level::level_enum spdlogLevel(Level level)
{
    switch (level) {
    case Level::Debug:
        return spdlog::level::debug;
    case Level::Info:
        return spdlog::level::info;
    case Level::Warning:
        return spdlog::level::warn;
    case Level::Critical:
        return spdlog::level::err;
    case Level::Fatal:
        return spdlog::level::critical;
    }
    return spdlog::level::info;
}

Level levelFromSpdlog(spdlog::level::level_enum level)
{
    switch (level) {
    case spdlog::level::trace:
    case spdlog::level::debug:
        return Level::Debug;
    case spdlog::level::info:
        return Level::Info;
    case spdlog::level::warn:
        return Level::Warning;
    case spdlog::level::err:
        return Level::Critical;
    default:
        return Level::Fatal;
    }
}

// Our own line layout in place of spdlog's pattern language.
class LineFormatter : public spdlog::formatter
{
public:
    void format(const spdlog::details::log_msg &msg, spdlog::memory_buf_t &dest) override
    {
        // The time is the one stored when the message was logged, so a wait in the queue does not
        // shift the stamp.
        const std::string prefix = formatLogDetails(msg.time, levelFromSpdlog(msg.level));
        dest.append(prefix.data(), prefix.data() + prefix.size());
        dest.append(msg.payload.data(), msg.payload.data() + msg.payload.size());
        dest.push_back('\n');
    }
    std::unique_ptr<spdlog::formatter> clone() const override
    {
        return std::make_unique<LineFormatter>();
    }
};

// Writes every record straight to a file the program created itself, so the
// file is never opened again by name.
class DescriptorSink : public spdlog::sinks::base_sink<std::mutex>
{
public:
    // Takes over the descriptor, which the destructor closes; nobody else may close it.
    explicit DescriptorSink(int descriptor)
        : m_descriptor(descriptor)
    {
    }
    ~DescriptorSink() override { ::close(m_descriptor); }

protected:
    void sink_it_(const spdlog::details::log_msg &msg) override
    {
        spdlog::memory_buf_t line;
        formatter_->format(msg, line);
        const char *data = line.data();
        size_t left = line.size();
        // write may take only part of a line: if 60 of 100 bytes go out, data moves on by 60 and
        // left drops to 40. An interrupted call is repeated; on another error the rest of this
        // record is dropped.
        while (left > 0) {
            const ssize_t written = ::write(m_descriptor, data, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return;
            data += written;
            left -= size_t(written);
        }
    }
    // Nothing is buffered in this class, so there is nothing to flush.
    void flush_() override { }

private:
    const int m_descriptor;
};

} // namespace

const char *levelText(Level level)
{
    switch (level) {
    case Level::Debug:
        return "DEBUG";
    case Level::Info:
        return "INFO";
    case Level::Warning:
        return "WARNING";
    case Level::Critical:
        return "CRITICAL";
    case Level::Fatal:
        return "FATAL";
    }
    return "INFO";
}

// Ranks fall as severity rises, so a threshold is the highest rank kept: at 3, Info (3) passes and
// Debug (4) does not.
int levelRank(Level level)
{
    switch (level) {
    case Level::Debug:
        return 4;
    case Level::Info:
        return 3;
    case Level::Warning:
        return 2;
    case Level::Critical:
        return 1;
    case Level::Fatal:
        return 0;
    }
    return 3;
}

// Mapped case by case because Qt's numeric values do not follow severity: QtInfoMsg is numbered
// after QtFatalMsg.
Level levelForMessageType(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return Level::Debug;
    case QtInfoMsg:
        return Level::Info;
    case QtWarningMsg:
        return Level::Warning;
    case QtCriticalMsg:
        return Level::Critical;
    case QtFatalMsg:
        return Level::Fatal;
    }
    return Level::Info;
}

std::string formatLogDetails(std::chrono::system_clock::time_point time, Level level)
{
    const auto sinceEpoch = time.time_since_epoch();
    // Cut to whole seconds first, as to_time_t may round. A time of 12.000345 s gives second 12
    // and 345 microseconds, printed as 000345.
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch)));
    const long long micros =
        std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count() % 1000000;
    std::tm local{};
    // The reentrant form, since this runs on the pool thread while others may convert times too.
    localtime_r(&seconds, &local);
    char stamp[64];
    const size_t length = std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
    char line[128];
    std::snprintf(line, sizeof line, "%.*s %06lld\t%s\t", int(length), stamp, micros,
                  levelText(level));
    return line;
}

QString composeLogText(const QMessageLogContext &context, const QString &message)
{
    QString text = message;
    if (context.file && *context.file) {
        text += QStringLiteral(" (%1:%2, %3)")
                    .arg(QString::fromUtf8(context.file))
                    .arg(context.line)
                    .arg(QString::fromUtf8(context.function ? context.function : ""));
    }
    return text;
}

bool passesFilter(QtMsgType type, const QString &message, int threshold)
{
    const Level level = levelForMessageType(type);
    if (levelRank(level) > threshold)
        return false;
    // Dropped at every threshold; messageHandler then withholds it from the previous handler as
    // well.
    if (level == Level::Warning
        && message.contains(QLatin1String("QWindowsWindow::setGeometry: Unable to set geometry")))
        return false;
    return true;
}

struct LogWorker::Private
{
    std::shared_ptr<spdlog::details::thread_pool> pool;
    std::shared_ptr<spdlog::async_logger> logger;
    QString fileName;
};

LogWorker::LogWorker() : d(std::make_unique<Private>())
{
    // Every slot of the queue is built up front, a few hundred bytes each:
    // a thousand take bursts of messages without a start-up cost that shows.
    d->pool = std::make_shared<spdlog::details::thread_pool>(1024, 1);
    // With all 1024 slots taken, a logging thread waits for room instead of losing a record.
    d->logger = std::make_shared<spdlog::async_logger>("vapomon", spdlog::sinks_init_list{},
                                                       d->pool,
                                                       spdlog::async_overflow_policy::block);
    // The logger lets everything through, because messageHandler has already filtered by level.
    d->logger->set_level(spdlog::level::trace);
    d->logger->flush_on(spdlog::level::trace);
}

LogWorker::~LogWorker()
{
    // Harmless after an earlier shutdown: resetting an empty pointer does nothing.
    shutdown();
}

// Needs a worker that has not been shut down. The stamp has a resolution of one second, so a
// second call within it with the same prefix and id meets an existing name and fails.
bool LogWorker::addFileSink(const QString &folder, const QString &prefix, const QString &id)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString path =
        QDir(folder).filePath(QStringLiteral("%1.%2.%3.log").arg(prefix, id, stamp));
    const int descriptor = PrivateLogFile::createNewFile(path);
    if (descriptor < 0)
        return false;
    auto sink = std::make_shared<DescriptorSink>(descriptor);
    sink->set_formatter(std::make_unique<LineFormatter>());
    // The list of sinks has no lock and the pool thread reads it, so the sink must be added before
    // the first write.
    d->logger->sinks().push_back(sink);
    d->fileName = path;
    return true;
}

QString LogWorker::fileName() const
{
    return d->fileName;
}

void LogWorker::write(Level level, const QString &text)
{
    // After shutdown, text is dropped silently.
    if (!d->logger)
        return;
    const QByteArray utf8 = text.toUtf8();
    // spdlog copies the text into its queue, so utf8 need only last for this call.
    d->logger->log(spdlogLevel(level), spdlog::string_view_t(utf8.constData(), size_t(utf8.size())));
}

// Queued messages hold their own reference to the logger, so the sink and its file stay open until
// the last one is written.
void LogWorker::shutdown()
{
    // Dropping the logger and the pool joins the worker thread after it has
    // written everything still queued.
    d->logger.reset();
    d->pool.reset();
}

void setWorker(LogWorker *worker)
{
    s_worker.store(worker);
}

LogWorker *worker()
{
    return s_worker.load();
}

QtMessageHandler previousHandler()
{
    return s_previousHandler;
}

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!passesFilter(type, message, logLevel))
        return;
    if (LogWorker *logWorker = s_worker.load()) {
        logWorker->write(levelForMessageType(type), composeLogText(context, message));
        // A fatal message ends the process right after this handler: make
        // sure its record is on disk first.
        if (type == QtFatalMsg)
            logWorker->shutdown();
    }
    // Also reached without a worker, so messages that pass the filter still get to the default
    // output.
    if (s_previousHandler)
        s_previousHandler(type, context, message);
}

QString logFolder(const QString &tempFolder)
{
    QDir().mkpath(tempFolder);
    const QString shared = tempFolder + QStringLiteral("/Vapomon");
    if (PrivateLogFile::makePrivateFolder(shared))
        return shared;
    // The user id keeps users of one temp folder apart: under /tmp, user 1000 gets
    // /tmp/Vapomon-1000.
    const QString own = QStringLiteral("%1/Vapomon-%2").arg(tempFolder).arg(::getuid());
    if (PrivateLogFile::makePrivateFolder(own))
        return own;
    // Callers must test for this: addFileSink would take an empty folder as the current directory.
    return QString();
}

} // namespace AppLog

#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QProgressBar;
class QTimer;

// A frameless modal bar that counts up four times a second while the program
// waits for an instrument's answer, and reports a time-out when it is full.
class ProgressDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ProgressDialog(QWidget *parent = nullptr);
    ~ProgressDialog() override;

    void start(const QString &request, int seconds);
    void stop();
    bool isRunning() const;

    QProgressBar *progressBar() const { return m_progressBar; }

    // Set by callers before start; kept for later requests until set again.
    bool showTimeoutMessage = true;
    QString timeoutMessage;

public Q_SLOTS:
    void onTimer();
    // Escape neither closes nor stops a waiting request.
    void reject() override;

private:
    void finish();

    const QString m_defaultTimeoutMessage;
    QProgressBar *m_progressBar = nullptr;
    std::unique_ptr<QTimer> m_timer;
    QString m_request;
};

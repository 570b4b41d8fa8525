#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QtGlobal>

class QProgressDialog;

// Shows long work of the window's own thread (a save of a long run) in a
// progress dialog, so that the window is drawn and says what it does instead
// of freezing. The dialog comes only when the work lasts longer than a
// moment. Meanwhile only painting goes on: the user's input, the
// instruments' replies and timers wait until the work is done, so that
// nothing changes what the work reads or writes; the work cannot be
// cancelled halfway. The dialog belongs to the program's window (see
// Prompts::window) and stays above it. Without a widget application it shows
// nothing.
class WorkProgress
{
public:
    explicit WorkProgress(const QString &label);
    ~WorkProgress();
    WorkProgress(const WorkProgress &) = delete;
    WorkProgress &operator=(const WorkProgress &) = delete;

    // How much of the total is done; cheap enough to call per block.
    void advance(qint64 done, qint64 total);

private:
    void show();

    QString m_label;
    QElapsedTimer m_clock;
    qint64 m_paintedAt = 0;
    QPointer<QProgressDialog> m_dialog;
};

#pragma once

// Least forms of the tool docks and panes the main window opens whose own
// subsystems are built later: the gas library dock and editor. Each has the
// constructor, signals and calls the window makes, nothing more; its own
// later work replaces it here.

#include <QDockWidget>
#include <QString>
#include <QWidget>

class MassLibDock : public QDockWidget
{
    Q_OBJECT

public:
    explicit MassLibDock(QWidget *parent);
};

// Floating; deletes itself when closed.
class MassLibEditor : public QDockWidget
{
    Q_OBJECT

public:
    MassLibEditor(const QString &gasLibraryPath, QWidget *parent);
    QString gasLibraryPath() const { return m_path; }

private:
    QString m_path;
};

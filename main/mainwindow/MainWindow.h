#pragma once

#include <QMainWindow>

class Preferences;
class RegistryManager;

// The program's one main window. It sets the application identity, reads the
// command line and owns everything the program does while it runs.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow(int &argc, char **argv, QWidget *parent = nullptr);
    ~MainWindow() override;

    static MainWindow *instance();

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void applyCommandLineGeometry();

    RegistryManager *m_registry = nullptr;
    Preferences *m_preferences = nullptr;
};

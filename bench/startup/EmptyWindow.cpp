// The floor of startup_bench: an empty Fusion main window, maximised as the
// program's is, with nothing else to build before it paints.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("fusion"));
    QMainWindow window;
    window.resize(1280, 720);
    window.setWindowState(Qt::WindowMaximized);
    window.show();
    return QApplication::exec();
}

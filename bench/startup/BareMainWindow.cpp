// The peer of the start-up benchmark: a bare Qt program that shows one
// empty main window and runs its event loop.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare main window"));
    window.resize(1000, 700);
    window.show();
    return app.exec();
}

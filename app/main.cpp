#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle("Orvane (using ADO) 6.1");
    w.show();
    return app.exec();
}

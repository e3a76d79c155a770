// A plain Qt window of the given size (default 1310 x 661, the launcher's), shown at once.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    const QStringList arguments = app.arguments();
    const int width = arguments.size() > 2 ? arguments.at(1).toInt() : 1310;
    const int height = arguments.size() > 2 ? arguments.at(2).toInt() : 661;
    window.resize(width, height);
    window.show();
    return app.exec();
}

// A main window whose menu bar carries the cheat sheet's test menus, published on the
// accessibility bus (run it with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1). With "--no-menu-bar" the
// window has none. It prints its window id once shown, and stays until it is ended.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

#include <cstdio>

namespace {

QAction *command(QMenu *menu, const QString &title, const char *shortcut = nullptr)
{
    QAction *action = menu->addAction(title);
    if (shortcut)
        action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    return action;
}

void addMenus(QMenuBar *bar)
{
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    command(file, QStringLiteral("&New"), "Ctrl+N");
    command(file, QStringLiteral("&Open…"), "Ctrl+O");
    file->addSeparator();
    command(file, QStringLiteral("Save &As…"), "Ctrl+Shift+S");
    command(file, QStringLiteral("&Quit"), "Ctrl+Q");
    command(file, QStringLiteral("P&roperties"));

    bar->addMenu(QStringLiteral("F&ormat"))->addMenu(QStringLiteral("&Font"))->addAction(QStringLiteral("&Bold"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));

    QMenu *level = bar->addMenu(QStringLiteral("&Nested"));
    for (const char *title : {"First", "Second", "Third", "Fourth", "Fifth"})
        level = level->addMenu(QString::fromLatin1(title));
    command(level, QStringLiteral("Deep"), "Ctrl+5");
    command(level->addMenu(QStringLiteral("Sixth")), QStringLiteral("Deeper"), "Ctrl+6");

    command(bar->addMenu(QString()), QStringLiteral("Under"), "Ctrl+U");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Menus"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Menus"));
    window.setCentralWidget(new QLabel(QStringLiteral("menus")));
    if (!QApplication::arguments().contains(QStringLiteral("--no-menu-bar")))
        addMenus(window.menuBar());
    window.setGeometry(40, 40, 480, 320);
    window.show();
    std::printf("%llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
    return QApplication::exec();
}

// Korvane: the chess database program. Starts the main window with the
// database named as the first command-line argument, if any.
#include <QApplication>
#include <csignal>
#include <QScreen>
#include <QStringList>

#include "application_title.h"
#include "frm_main.h"
#include "message_box.h"

int main(int argc, char** argv) {
    // A write past the file-size limit then fails with EFBIG and its message
    // instead of the signal ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Korvane"));
    QCoreApplication::setApplicationVersion(QLatin1String(korvane::platform::kProgramVersion));

    auto paths = korvane::mainwindow::defaultMainWindowPaths();
    if (auto* message = std::get_if<std::string>(&paths)) {
        korvane::platform::message_box(nullptr, QString::fromStdString(*message),
                                       korvane::platform::MessageIcon::Critical);
        return 1;
    }
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    korvane::mainwindow::frmMain window(std::get<korvane::mainwindow::MainWindowPaths>(paths),
                                        arguments);
    window.resize(1000, 720);
    // Centred on the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window.move(area.center() - QPoint(window.width() / 2, window.height() / 2));
    }
    window.show();
    return app.exec();
}

// The entry of the window module, which the program loads when it opens the windows.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/commandline.h"
#include "app/shell.h"

namespace {

// A toolkit that cannot start (no display, no platform plug-in) stops the program with a
// fatal message; told why and how to run programs without one, the user gets status 2.
void StartFailed(QtMsgType type, const QMessageLogContext&, const QString& text) {
    const QByteArray message = text.toLocal8Bit();
    std::fprintf(stderr, "%s\n", message.constData());
    if (type != QtFatalMsg) return;
    std::fprintf(stderr, "vosk: the windows cannot be opened\n%s", kUsageLine);
    std::fflush(stderr);
    std::_Exit(2);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int VoskOpenWindows(int argc, char** argv) {
    const QtMessageHandler before = qInstallMessageHandler(StartFailed);
    QApplication toolkit(argc, argv);
    qInstallMessageHandler(before);
    return RunInteractive(argc, argv);
}

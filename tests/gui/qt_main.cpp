// The tests of the windows run with one Qt application for the whole executable, on the
// offscreen platform unless another one is asked for. Each test process keeps the toolkit's
// own settings (the file dialogs' history, say) in a folder of its own: test processes run
// side by side and would otherwise read and write one settings file at once.
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <string>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::filesystem::path settings =
        std::filesystem::temp_directory_path() / ("vosk_qt_settings_" + std::to_string(::getpid()));
    std::filesystem::create_directories(settings);
    qputenv("XDG_CONFIG_HOME", settings.string().c_str());
    int status = 0;
    {
        QApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(settings, ignored);
    return status;
}

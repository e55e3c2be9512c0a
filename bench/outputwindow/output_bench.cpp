// Printed lines into the output window against the same lines into a batch run's output
// file: a program of N DISPLAY lines runs typed in the input window (empty, or already
// holding as many lines of text) and as a program file run by "vosk /RUN". The counter
// per_line is the time of one line; appending is linear when it stays the same as N grows, and the
// windows keep up when it stays within twice the batch time. The window is on Qt's offscreen
// platform unless QT_QPA_PLATFORM names another.
//   bench_outputwindow [--benchmark_filter=...]   (Release build; 10^6 lines take seconds)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/batch.h"
#include "app/preferences.h"
#include "app/shell.h"
#include "app/shell_appl.h"
#include "graphics/registration.h"
#include "textwindows/keyboard.h"
#include "textwindows/textwin.h"

namespace {

std::unique_ptr<VoskAppl> appl;
VoskTextDocument* io = nullptr;
std::filesystem::path folder;

std::string Loop(std::int64_t lines) {
    return "do i=1," + std::to_string(lines) + ";display 'line' i;end do";
}

// The time of one line, as the counter per_line.
void CountPerLine(benchmark::State& state, std::int64_t lines) {
    state.counters["per_line"] = benchmark::Counter(
        static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BatchFile(benchmark::State& state) {
    const std::int64_t lines = state.range(0);
    const std::string program = (folder / "lines.vkp").string();
    std::ofstream(program) << Loop(lines) << "\n";
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(("\"" VOSK_PROGRAM "\" /RUN " + program).c_str()) != 0) state.SkipWithError("the batch run failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    CountPerLine(state, lines);
}

void BM_OutputWindow(benchmark::State& state) {
    const std::int64_t lines = state.range(0);
    const bool holdingText = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        io->SelectAllText();
        io->ReplaceSelection("");
        if (holdingText) {
            std::string text;
            for (std::int64_t i = 0; i < lines; ++i) text += "earlier text " + std::to_string(i) + "\n";
            io->ReplaceSelection(text);
        }
        io->SetModified(0);
        io->ReplaceSelection(Loop(lines));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        RunSelectedLines(io);
        while (TheLineFeeder().Running()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    CountPerLine(state, lines);
}

BENCHMARK(BM_BatchFile)->Arg(10000)->Arg(100000)->Arg(1000000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutputWindow)
    ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    folder = std::filesystem::temp_directory_path() / ("vosk_bench_output_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    qputenv("XDG_CONFIG_HOME", folder.string().c_str());
    int status = 0;
    {
        QApplication qt(argc, argv);
        BatchExtraRegistrations = RegisterGraphInstructions;
        appl = std::make_unique<VoskAppl>(argc, argv);
        appl->SetUpFrame();
        appl->Frame()->resize(1000, 800);
        appl->Frame()->show();
        ReadyMode.store(1);
        ReadyLocal.store(1);
        Preferences& prefs = ThePreferences();
        prefs.newWind = 1;
        prefs.newOutput = 0;
        prefs.bufferOut = 1;
        appl->OpenStartupWindows();
        appl->StartInterpreterThread();
        io = InputWindow.load();
        benchmark::Initialize(&argc, argv);
        if (!io) status = 1;
        else benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        for (EDocument* d : appl->Documents()) d->SetModified(0);
        appl.reset();
    }
    std::filesystem::remove_all(folder);
    return status;
}

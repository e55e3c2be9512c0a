// The cost of one LINREG instruction: least squares on 1,000 observations and 5
// regressors (a constant and four series), run from a program file in batch, the same
// job as a loop of ols in other packages. The program repeats the instruction; each
// benchmark iteration runs it once more, so the time per item is the time per LINREG
// (with the program's set-up spread over the repetitions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/batch.h"

namespace {

std::string MakeProgram(int repetitions) {
    std::string text =
        "allocate 1000\n"
        "set x1 1 1000 = t\n"
        "set x2 1 1000 = (t*t)/1000.0\n"
        "set x3 1 1000 = 1.0/t\n"
        "set x4 1 1000 = (t*t*t)/1000000.0 - t/7.0\n"
        "set y 1 1000 = 1 + 0.5*x1 - 0.2*x2 + 3*x3 + 0.1*x4 + 1000*x3*x3\n";
    for (int i = 0; i < repetitions; ++i) text += "linreg(noprint) y\n# constant x1 x2 x3 x4\n";
    return text;
}

void BM_LinregProgram(benchmark::State& state) {
    const int repetitions = static_cast<int>(state.range(0));
    const std::string path = "/tmp/vosk_bench_linreg.vkp";
    std::ofstream(path) << MakeProgram(repetitions);
    for (auto _ : state) {
        if (RunProgramFile(path) != 0) state.SkipWithError("the program failed");
    }
    state.SetItemsProcessed(state.iterations() * repetitions);
    std::remove(path.c_str());
}
BENCHMARK(BM_LinregProgram)->Arg(1)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

#!/usr/bin/env bash
# Installs what is needed, builds the program and runs the example program in batch.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOSK_TESTS=OFF -DVOSK_BENCH=OFF
cmake --build build
build/app/vosk --version
build/app/vosk /RUN examples/hello.vkp
build/app/vosk /RUN examples/growth.vkp
build/app/vosk /RUN examples/regression.vkp
build/app/vosk /RUN examples/limdep.vkp
build/app/vosk /RUN examples/periodogram.vkp
build/app/vosk /RUN examples/nlls.vkp
build/app/vosk /RUN examples/x11.vkp
echo "The growth example saved its graph in examples/growth1.eps"
# Show what the regression example wrote.
cat examples/regression.OUT

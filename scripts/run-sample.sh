#!/usr/bin/env bash
# Builds the programs (Release) and runs the renderer on the bundled sample room. The run happens in
# build/release, on a fresh copy of the sample in build/release/sample/, so that what it writes (the
# rendered picture, the swap files while it runs) stays out of the source tree.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUILVAR_TESTS=OFF -DQUILVAR_BENCH=OFF
cmake --build build/release -j "$(nproc)"
rm -rf build/release/sample
mkdir -p build/release/sample
cp samples/room/room.db samples/room/room.opt build/release/sample/
cd build/release
exec ./quilvar_sample sample/room.opt

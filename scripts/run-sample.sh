#!/usr/bin/env bash
# Builds the programs and runs the renderer on the bundled sample scene.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DQUILVAR_TESTS=OFF
cmake --build build/release -j "$(nproc)"
./build/release/quilvar

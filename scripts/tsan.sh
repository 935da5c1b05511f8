#!/usr/bin/env bash
# Builds the report engine's tests with ThreadSanitizer into build-tsan/ and runs them:
# engine contexts on different threads must share nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -DBC_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build-tsan -j"$(nproc)" --target engine_tests
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
build-tsan/bin/engine_tests --gtest_brief=1

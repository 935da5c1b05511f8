#!/usr/bin/env bash
# Builds the report engine's tests, and the platform layer's (files written whole, locks, the
# print system's configuration), with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-asan -DBC_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug > /dev/null
cmake --build build-asan -j"$(nproc)" --target engine_tests report_tests platform_tests
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
build-asan/bin/engine_tests --gtest_brief=1
build-asan/bin/report_tests --gtest_brief=1
build-asan/bin/platform_tests --gtest_brief=1

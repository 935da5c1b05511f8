#!/usr/bin/env bash
# Builds with ThreadSanitizer into build-tsan/ and runs what works on several threads: engine
# contexts on different threads must share nothing, the ordered workers that draw PNG pages
# and check datasets must hand on exactly what one thread would, and the preview's page drawn
# ahead must share nothing with the page shown.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -DBC_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build-tsan -j"$(nproc)" --target engine_tests platform_tests e2e_tests app_tests \
  PreviewWindowTest
supp="suppressions=$PWD/scripts/tsan.supp"
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:$supp"
build-tsan/bin/engine_tests --gtest_brief=1
build-tsan/bin/platform_tests --gtest_brief=1 --gtest_filter='OrderedWorkers.*'
build-tsan/bin/e2e_tests --gtest_brief=1 --gtest_filter='RenderWorkers.*'
# The preview draws the next page ahead on a thread of its own. (Qt's own image thread pool,
# which other preview tests set going, is built without the sanitizer and left out.)
build-tsan/bin/PreviewWindowTest -silent aTurnShowsThePageDrawnAhead \
  aChangeBeforeTheTurnDrawsThePageAfresh navigationAtBothEnds
# The Firebird engine nests more locks than the deadlock detector can follow.
export TSAN_OPTIONS="halt_on_error=1:detect_deadlocks=0:$supp"
build-tsan/bin/app_tests --gtest_brief=1 \
  --gtest_filter='CheckRunTest.ManyWorkers*:CheckRunTest.CloseOnSeveral*:CheckRunTest.ADatabaseRegistered*'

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
# The sanitizer's runtime sometimes fails to map its shadow memory as a program starts ("failed
# to allocate ... (errno: 12)"), before any test has run: such a start is tried again, up to
# three times. Anything the sanitizer reports once the program runs fails the script at once.
norandom() {
  local out rc
  for attempt in 1 2 3; do
    out=$(mktemp)
    set +e
    setarch "$(uname -m)" -R "$@" > "$out" 2>&1
    rc=$?
    set -e
    cat "$out"
    if [ "$rc" -ne 0 ] && grep -q "ThreadSanitizer failed to allocate" "$out" &&
       ! grep -q "WARNING: ThreadSanitizer" "$out"; then
      rm -f "$out"
      echo "tsan: the sanitizer could not map its memory at start; trying again ($attempt)" >&2
      continue
    fi
    rm -f "$out"
    return "$rc"
  done
  return "$rc"
}
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:$supp"
norandom build-tsan/bin/engine_tests --gtest_brief=1
norandom build-tsan/bin/platform_tests --gtest_brief=1 --gtest_filter='OrderedWorkers.*'
norandom build-tsan/bin/e2e_tests --gtest_brief=1 --gtest_filter='RenderWorkers.*'
# The preview draws the next page ahead on a thread of its own. (Qt's own image thread pool,
# which other preview tests set going, is built without the sanitizer and left out.)
norandom build-tsan/bin/PreviewWindowTest -silent aTurnShowsThePageDrawnAhead \
  aChangeBeforeTheTurnDrawsThePageAfresh navigationAtBothEnds
# The Firebird engine nests more locks than the deadlock detector can follow.
export TSAN_OPTIONS="halt_on_error=1:detect_deadlocks=0:$supp"
norandom build-tsan/bin/app_tests --gtest_brief=1 \
  --gtest_filter='CheckRunTest.ManyWorkers*:CheckRunTest.CloseOnSeveral*:CheckRunTest.ADatabaseRegistered*'

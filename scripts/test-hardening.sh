#!/usr/bin/env bash
# Sanitizer and fuzzing run (CI calls it after scripts/test.sh), with clang-16:
#   build-asan: AddressSanitizer + UndefinedBehaviorSanitizer build of the whole test
#               suite, run by ctest; the same build holds the libFuzzer targets, each
#               run for FUZZ_SECONDS (default 60) from the seed corpus;
#   build-tsan: ThreadSanitizer build of the concurrency test and the render
#               pipeline's in-process tests only.
# Any sanitizer report fails the run, except the JUCE-internal ones listed in
# scripts/sanitizers/*.supp.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh clang-16 lld-16 llvm-16 libfuzzer-16-dev libclang-rt-16-dev

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$PWD")}"
export CCACHE_NOHASHDIR=1

supp="$PWD/scripts/sanitizers"
export PATH="/usr/lib/llvm-16/bin:$PATH"   # llvm-symbolizer for readable reports
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$supp/ubsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$supp/tsan.supp:print_suppressions=0"

fuzzSeconds="${FUZZ_SECONDS:-60}"
clang=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16
       -DONDREL_BUILD_BENCHMARKS=OFF)
display=(xvfb-run -a -s "-screen 0 1280x800x24")

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: whole test suite"
cmake -S . -B build-asan "${clang[@]}" "-DONDREL_SANITIZERS=address;undefined" -DONDREL_BUILD_FUZZERS=ON
cmake --build build-asan
# Left out here: the PipeWire test, whose daemon is not instrumented and so cannot
# load an instrumented plug-in module. The standalone app runs without leak checks:
# the system's ALSA and X11 plug-in libraries it loads keep their allocations to
# the end (reported in unknown, unloaded modules).
(cd build-asan && "${display[@]}" ctest --output-on-failure -E '^(PipeWireFilterChain|StandaloneSmoke)$')
(cd build-asan && ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" "${display[@]}" ctest --output-on-failure -R '^StandaloneSmoke$')

echo "== fuzzers, ${fuzzSeconds} s each"
for fuzzer in build-asan/tests/fuzz/*_fuzzer; do
    name="$(basename "$fuzzer" _fuzzer)"
    work="build-asan/fuzz/$name"
    mkdir -p "$work/corpus" "$work/artifacts"
    echo "-- $name"
    # new inputs go to the first folder, outside the repository; a crash or hang
    # leaves its input in $work/artifacts: add it to tests/fuzz/regressions/$name
    if ! "$fuzzer" -max_total_time="$fuzzSeconds" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
            -artifact_prefix="$work/artifacts/" \
            "$work/corpus" "tests/fuzz/corpus/$name" "tests/fuzz/regressions/$name" > "$work/log" 2>&1; then
        tail -n 80 "$work/log"
        echo "fuzzer $name failed: its input is in $work/artifacts" >&2
        exit 1
    fi
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$work/log" || true
done

echo "== ThreadSanitizer: concurrency test, render pipeline"
cmake -S . -B build-tsan "${clang[@]}" -DONDREL_SANITIZERS=thread
cmake --build build-tsan --target ondrel_concurrency_tests ondrel_render_pipeline_tests
"${display[@]}" build-tsan/tests/concurrency/ondrel_concurrency_tests
# (not the interruption tests: they fork a child that starts threads, which ThreadSanitizer does not follow)
build-tsan/tests/render/ondrel_render_pipeline_tests

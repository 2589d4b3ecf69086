#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# ./test.sh: installs what is missing, checks formatting, builds with warnings as errors, runs every
# test offscreen (end-to-end tests start their own Xvfb), then again under the address and
# undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/lib.sh

ensure_packages

echo "== Formatting"
git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run --Werror

export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1

echo "== Build and tests"
configure_and_build ci
ctest --test-dir build -j 2 --timeout 600

echo "== Sanitizer build and tests"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_odr_violation=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
configure_and_build asan
ctest --test-dir build-asan -j 2 --timeout 900 -LE no-sanitizer

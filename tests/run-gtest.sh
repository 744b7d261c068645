#!/usr/bin/env bash
# Runs a GoogleTest program whole, in one process, as CTest runs it (tests/CMakeLists.txt): one
# start-up for all its tests instead of one each.
#
#   run-gtest.sh PROGRAM [FILTER]
#
# FILTER is a --gtest_filter (the tests of the program that carry another label than the rest are
# run apart, by one). What is printed is what --gtest_brief prints (the output of the tests that
# fail, each named in a "[  FAILED  ]" line, and the totals), and besides the tests skipped by name,
# and the test the program was in when it died (a crash, a sanitizer's report, an abort): without
# it a brief log would not say which test that was.
#
# Status: the program's; 77 (CTest's Skipped) when every test run passed but some were skipped, so
# that a skip shows in CTest's summary as it did when each test was a CTest test of its own; 1 when
# the filter selects no test at all, so that a renamed test never drops out of the run unseen.
set -uo pipefail
program=$1
filter=${2:-}
args=(--gtest_color=no)
[ -n "$filter" ] && args+=("--gtest_filter=$filter")

summary=$(mktemp)
status_file=$(mktemp)
trap 'rm -f "$summary" "$status_file"' EXIT
# The lines of a passing test and the banners are left out; the start of each test is remembered
# until its end is seen, so that a test left unfinished is named. The totals go to the summary file
# as well, read below.
{
  "$program" "${args[@]}"
  echo $? >"$status_file"
} 2>&1 | awk -v summary="$summary" '
  /^Running main\(\) from / || /^Note: Google Test filter = / { next }
  /^\[==========\] Running / || /^\[----------\] / { next }
  /^\[ RUN      \] / { running = substr($0, 14); next }
  /^\[       OK \] / { running = ""; next }
  /^\[  (FAILED|SKIPPED) \] / { running = "" }
  /^\[==========\] [0-9]+ tests? from / { print > summary; fflush(summary) }
  /^\[  SKIPPED \] [0-9]+ tests?, listed below:/ { print > summary; fflush(summary) }
  { print; fflush() }
  END { if (running != "") print "[  DIED    ] " running ": the program ended inside this test" }
'
status=$(cat "$status_file")

if [ "$status" -eq 0 ]; then
  if grep -qE '^\[==========\] 0 tests from ' "$summary"; then
    echo "run-gtest: no test of $(basename "$program") matches the filter \"$filter\"" >&2
    exit 1
  fi
  if grep -qE '^\[  SKIPPED \] [0-9]+ tests?, listed below:' "$summary"; then exit 77; fi
elif ! grep -qE '^\[==========\] [0-9]+ tests? from ' "$summary"; then
  echo "run-gtest: $(basename "$program") ended with status $status before its tests were all run" >&2
fi
exit "$status"

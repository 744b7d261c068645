#!/usr/bin/env bash
# What tests/run-gtest.sh answers for a gtest program run whole, as CTest and scripts/test.sh read
# it: 0 when every test run passed; 77 (CTest's Skipped, which test.sh counts against the installer's
# tests under CI) when one was skipped among passing ones; a failure naming the test that failed, or
# the test the program died in; 1 when the filter selects nothing, so that a renamed test cannot
# drop out of the run. Needs no server.
#
#   run_gtest_statuses.sh RUN_GTEST FIXTURE
set -uo pipefail
run_gtest=$1
fixture=$2

fail=0
# check FILTER STATUS WANTED_RE [UNWANTED_RE]: the status, and the output holds WANTED_RE (and not
# UNWANTED_RE).
check() {
  local filter=$1 want=$2 wanted=$3 unwanted=${4:-}
  local out status
  out=$(bash "$run_gtest" "$fixture" "$filter" 2>&1)
  status=$?
  if [ "$status" -ne "$want" ]; then
    echo "FAILED: filter \"$filter\": status $status, not $want; output:"
    echo "$out"
    fail=1
  fi
  if ! grep -qE -- "$wanted" <<<"$out"; then
    echo "FAILED: filter \"$filter\": no line matching /$wanted/ in:"
    echo "$out"
    fail=1
  fi
  if [ -n "$unwanted" ] && grep -qE -- "$unwanted" <<<"$out"; then
    echo "FAILED: filter \"$filter\": a line matching /$unwanted/ in:"
    echo "$out"
    fail=1
  fi
}

# Passing tests: their lines left out, the totals kept.
check 'Fixture.Passes' 0 '^\[  PASSED  \] 1 test' '^\[ RUN|Fixture\.Passes'
# A skip among passing tests: the program is Skipped, the skipped test named.
check 'Fixture.Passes:Fixture.Skips' 77 '^\[  SKIPPED \] Fixture\.Skips$'
# A failure outweighs a skip, and is named with its message.
check 'Fixture.Passes:Fixture.Skips:Fixture.Fails' 1 '^\[  FAILED  \] Fixture\.Fails$' 'Fixture\.Passes'
grep -q 'failed on purpose' <<<"$(bash "$run_gtest" "$fixture" 'Fixture.Fails' 2>&1)" ||
  { echo "FAILED: the message of a failing test is not shown"; fail=1; }
# A test that kills the program: named, and not a pass.
out=$(bash "$run_gtest" "$fixture" 'Fixture.Passes:Fixture.Dies' 2>&1)
status=$?
if [ "$status" -eq 0 ] || [ "$status" -eq 77 ]; then
  echo "FAILED: a program that died answered $status"
  fail=1
fi
grep -qE '^\[  DIED    \] Fixture\.Dies: ' <<<"$out" || { echo "FAILED: the test died in is not named in:"; echo "$out"; fail=1; }
# A filter that selects nothing (a test renamed away from its label's filter) fails.
check 'Fixture.NoSuchTest' 1 'no test of .* matches the filter'
# A negative filter, as the rest of a program with tests of other labels runs.
check '-Fixture.Fails:Fixture.Dies:Fixture.Skips' 0 '^\[  PASSED  \] 1 test'

[ "$fail" -eq 0 ] && echo "run-gtest.sh: every status as CTest and scripts/test.sh read it"
exit "$fail"

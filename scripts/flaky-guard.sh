#!/usr/bin/env bash
# The guard against tests whose answer depends on the load: runs the server tests (every test but
# the unit tests and the cases of faults still open, as CI runs them) twice over, each run with
# twice as many tests at once as the machine has cores, on a throwaway server of its own, while
# another session holds a transaction open in a database of its own five seconds out of six (as a
# test running beside another may: VACUUM then keeps what was deleted before it began, in every
# database). Fails on any test that passed in one run and failed in the other, and on any test that
# failed in both.
#
#   bash scripts/flaky-guard.sh [BUILD_DIR]     (build/test by default, built beforehand)
#
# KX_GUARD_JOBS sets the tests run at once (twice the cores), KX_GUARD_RUNS the runs (2). The logs
# of the runs stay in BUILD_DIR/flaky-guard/. The developer's own sandbox of this work tree is left
# alone: the guard's server has a state file of its own.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "flaky-guard: $build is no build folder with tests (build it first, docs/testing.md)" >&2
  exit 2
fi
cores=$(nproc)
jobs=${KX_GUARD_JOBS:-$((2 * cores))}
runs=${KX_GUARD_RUNS:-2}
out=$build/flaky-guard
mkdir -p "$out"
export KX_PG_SANDBOX_STATE=$PWD/$out/pg-sandbox.state

holder=""
stop_server() {
  if [ -n "$holder" ]; then kill -- "-$holder" 2>/dev/null; fi
  holder=""
  bash scripts/pg-sandbox.sh stop
}
trap stop_server EXIT
trap 'exit 1' INT TERM HUP

# A fresh server for each run, as CI has (and the statement log of one run at a time on the disk).
start_server() {
  local sandbox_env
  if ! sandbox_env=$(bash scripts/pg-sandbox.sh start); then
    echo "flaky-guard: the PostgreSQL sandbox did not start" >&2
    return 1
  fi
  eval "$sandbox_env"
  # Room for every test at once (a test may hold several sessions): the sandbox's 50 would make the
  # guard fail for want of connections, which no test is at fault for.
  psql -X -q -c "ALTER SYSTEM SET max_connections = 300" >/dev/null && bash scripts/pg-sandbox.sh restart &&
    psql -X -q -c "CREATE DATABASE kxguard" >/dev/null || return 1
  # The other session: a transaction with an identifier, open 5 s, then 1 s without.
  setsid bash -c 'while :; do
      psql -X -q -d kxguard -c "BEGIN" -c "SELECT pg_current_xact_id()" -c "SELECT pg_sleep(5)" -c "COMMIT" >/dev/null 2>&1
      sleep 1
    done' &
  holder=$!
}

echo "flaky-guard: $runs runs of the server tests, $jobs at once on $cores cores, load $(cut -d' ' -f1-3 /proc/loadavg) at the start"
declare -A passed failed
names=()
for ((r = 1; r <= runs; r++)); do
  log=$out/run$r.log
  start_server || exit 1
  start=$(date +%s)
  ctest --test-dir "$build" -LE '^(unit|open)$' -j "$jobs" --output-on-failure >"$log" 2>&1
  end=$(date +%s)
  stop_server
  n=0
  while read -r name status; do
    [ -n "${passed[$name]:-}${failed[$name]:-}" ] || names+=("$name")
    case "$status" in
      Passed | Skipped) passed[$name]+=" $r" ;;
      *) failed[$name]+=" $r" ;;
    esac
    n=$((n + 1))
  done < <(sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.*[ *]*([A-Za-z]+).*$/\1 \2/p' "$log")
  echo "  run $r: $n tests in $((end - start)) s, load $(cut -d' ' -f1-3 /proc/loadavg) at its end ($log)"
done

status=0
for name in "${names[@]}"; do
  if [ -n "${failed[$name]:-}" ] && [ -n "${passed[$name]:-}" ]; then
    echo "  NOT DETERMINISTIC: $name passed in run${passed[$name]}, failed in run${failed[$name]}"
    status=1
  elif [ -n "${failed[$name]:-}" ]; then
    echo "  FAILED EVERY TIME: $name"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "flaky-guard: every test gave the same answer in every run"
exit "$status"

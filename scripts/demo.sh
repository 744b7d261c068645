#!/usr/bin/env bash
# The main job end to end: builds the driver library and kxhost (Release) when needed, starts a
# throwaway PostgreSQL server (scripts/pg-sandbox.sh), loads the sample table, and runs the sample
# script through kxhost, which drives the library as the host does: describe, browse both ways,
# seek, filter, count, add, modify, delete, a transaction rolled back and one committed, SQL.
# The server is stopped whatever happens.
#
#   bash scripts/demo.sh [CONNINFO]
#
# With a libpq connection string, or with PGHOST, PGPORT or PGDATABASE set, that server is used
# instead of a sandbox (the table "t" there is replaced). KX_DEMO_ROWS sets the number of rows
# (100,000 by default).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
build=build/release
rows=${KX_DEMO_ROWS:-100000}
log=$(mktemp /tmp/kxdemo.XXXXXX)
sandbox=""

finish() {
  local status=$?
  if [ -n "$sandbox" ]; then
    KX_PG_SANDBOX_STATE="$sandbox" bash scripts/pg-sandbox.sh stop >/dev/null 2>&1 || true
    echo "Server stopped."
  fi
  rm -f "$log"
  exit $status
}
trap finish EXIT
trap 'exit 130' INT TERM

fail() {
  echo "demo: $1" >&2
  if [ -s "$log" ]; then tail -n 30 "$log" >&2; fi
  exit 1
}

# The build's progress from its own "[ 45%] Building CXX object ..." lines: on a terminal one line
# kept up to date with the file it is at, elsewhere a line at each tenth. Everything goes to the log.
show_progress() {
  local line pct shown=-1
  while IFS= read -r line; do
    echo "$line" >>"$log"
    [[ "$line" =~ ^\[\ *([0-9]+)%\]\ (.*)$ ]] || continue
    pct=${BASH_REMATCH[1]}
    if [ -t 1 ]; then
      printf '\r  %3d%%  %-70.70s' "$pct" "${BASH_REMATCH[2]}"
    elif [ $((pct / 10)) -gt "$shown" ]; then
      shown=$((pct / 10))
      echo "  $pct%"
    fi
  done
  if [ -t 1 ]; then echo; fi
}

# The loading's progress from the sample table's notices ("sample table: 10000 of 100000 rows"): on
# a terminal one line kept up to date, elsewhere a line each, so that a log reads one step a line.
# Anything else psql says goes to the log.
show_load_progress() {
  local line
  while IFS= read -r line; do
    case "$line" in
      *"sample table: "*)
        if [ -t 1 ]; then
          printf '\rLoading the sample table t: %s' "${line##*sample table: }"
        else
          echo "Loading the sample table t: ${line##*sample table: }"
        fi
        ;;
      *) echo "$line" >>"$log" ;;
    esac
  done
}

# The server first: a server named that does not answer (often the stale PGHOST and PGPORT of a
# sandbox stopped since) is told before minutes of building, with psql's own reason.
command -v psql >/dev/null 2>&1 || fail "psql is not installed (bash scripts/test.sh installs what the demo needs)"
connect=()
psql_connect=()
if [ $# -gt 0 ]; then
  connect=(--connect "$1")
  psql_connect=(-d "$1")
  server="the server of \"$1\""
elif [ -n "${PGHOST:-}${PGPORT:-}${PGDATABASE:-}" ]; then
  server="the server of the environment (PGHOST=${PGHOST:-} PGPORT=${PGPORT:-} PGDATABASE=${PGDATABASE:-})"
fi
if [ -n "${server:-}" ]; then
  if ! reason=$(psql "${psql_connect[@]}" -X -q -c "SELECT 1" 2>&1 >/dev/null); then
    echo "demo: $server does not answer: ${reason#psql: error: }" >&2
    if [ $# -eq 0 ]; then
      echo "demo: a sandbox stopped since leaves these settings behind: unset PGHOST PGPORT PGDATABASE" \
        "to have the demo start a sandbox of its own" >&2
    fi
    exit 1
  fi
  echo "Server: $server"
fi

echo "Building the driver library and kxhost (Release, $build; the first build takes a few minutes)..."
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKX_BUILD_TESTS=OFF &&
       cmake --build "$build" -j4 --target kx200postgresql64 kxhost; } 2>&1 | show_progress; then
  fail "the build failed"
fi
echo "Built."
kxhost=$build/tools/kxhost/kxhost

if [ -z "${server:-}" ]; then
  sandbox=$repo/$build/pg-sandbox-demo.state
  export KX_PG_SANDBOX_STATE=$sandbox
  : >"$log"
  bash scripts/pg-sandbox.sh start >"$log" 2>&1 || fail "the PostgreSQL sandbox did not start"
  eval "$(bash scripts/pg-sandbox.sh env)"
  echo "Server: PostgreSQL sandbox on 127.0.0.1:$PGPORT"
fi

# psql takes the same connection string or environment; the log keeps its messages alone.
: >"$log"
if [ -t 1 ]; then printf 'Loading the sample table t: 0 of %d rows' "$rows"; fi
if ! psql "${psql_connect[@]}" -X -q -v ON_ERROR_STOP=1 -v rows="$rows" -v table=t -f scripts/sample-table.sql \
    2>&1 >/dev/null | show_load_progress; then
  if [ -t 1 ]; then echo; fi
  fail "loading the sample table into ${server:-the sandbox} failed:"
fi
if [ -t 1 ]; then echo; fi

echo "Running tools/kxhost/demo.kx through kxhost:"
echo
: >"$log"
"$kxhost" "${connect[@]}" -f tools/kxhost/demo.kx || fail "kxhost stopped on the error above"
echo
echo "Done: every operation ran through kx200postgresql64.so."

#!/usr/bin/env bash
# scripts/demo.sh with a server named that does not answer (the PGHOST and PGPORT a stopped sandbox
# leaves behind, or a connection text): it says first which server it tried and psql's reason, and
# ends before building anything. Runs no server.
#
#   demo_server.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
fail=0
problem() {
  echo "FAILED: $*"
  fail=1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# demo.sh with the environment and arguments given: its status, standard output and standard error.
demo() {
  env "$@" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

# Port 1 of the loopback: nothing listens there.
reason=$(PGHOST=127.0.0.1 PGPORT=1 psql -X -q -c "SELECT 1" 2>&1 | head -1 | sed 's/^psql: error: //')
[ -n "$reason" ] || problem "psql gave no reason for a server that does not answer"
demo -u PGDATABASE PGHOST=127.0.0.1 PGPORT=1 bash "$source_dir/scripts/demo.sh"
[ "$status" -eq 1 ] || problem "the environment's server: status $status, expected 1"
first=$(head -1 <<<"$err")
[[ "$first" == "demo: the server of the environment (PGHOST=127.0.0.1 PGPORT=1 PGDATABASE=) does not answer: $reason"* ]] ||
  problem "the environment's server: the first line does not name it with psql's reason: $err"
[[ "$err" == *"unset PGHOST PGPORT PGDATABASE"* ]] || problem "the environment's server: no way out is told: $err"
[[ "$out$err" != *"Building"* ]] || problem "the environment's server: the demo built before trying the server: $out"

demo -u PGHOST -u PGPORT -u PGDATABASE bash "$source_dir/scripts/demo.sh" "host=127.0.0.1 port=1"
[ "$status" -eq 1 ] || problem "a connection text: status $status, expected 1"
[[ "$(head -1 <<<"$err")" == "demo: the server of \"host=127.0.0.1 port=1\" does not answer: $reason"* ]] ||
  problem "a connection text: the first line does not name it with psql's reason: $err"
[[ "$out$err" != *"Building"* ]] || problem "a connection text: the demo built before trying the server: $out"

# Without a terminal (a log, a pipe), the progress of the loading is a line at each step, not the
# steps run together on one line by carriage returns.
progress=$(sed -n '/^show_load_progress() {/,/^}/p' "$source_dir/scripts/demo.sh")
[ -n "$progress" ] || problem "scripts/demo.sh has no show_load_progress"
loaded=$(log=$work/log; eval "$progress"; printf '%s\n' 'NOTICE:  sample table: 10 of 20 rows' 'psql: a word' \
  'NOTICE:  sample table: 20 of 20 rows' | show_load_progress)
[ "$loaded" = $'Loading the sample table t: 10 of 20 rows\nLoading the sample table t: 20 of 20 rows' ] ||
  problem "the loading's progress without a terminal: $(od -c <<<"$loaded" | head -5)"
[ "$(cat "$work/log" 2>/dev/null)" = "psql: a word" ] || problem "what else psql said is not in the log"

[ "$fail" -eq 0 ] || exit 1
echo "scripts/demo.sh names a server that does not answer, and why, before building; its progress reads a line a step"

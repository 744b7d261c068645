#!/usr/bin/env bash
# Ctrl-C (SIGINT) and SIGTERM in the middle of an operation, as psql takes them: the server cancels
# the statement running (an UPDATE of the sql connection, a modify of the tables waiting on a row
# another session holds), kxhost rolls back the transaction open on the tables, says so and ends with
# status 130. psql checks that nothing was written and that no statement of kxhost runs on after it.
#
#   kxhost_interrupt.sh KXHOST
#
# Needs the server of scripts/pg-sandbox.sh: without it the test fails when CI is set, else it is
# skipped (exit 77).
set -uo pipefail
kxhost=$1

. "$(dirname "$0")/kxhost_test_lib.sh"
work=$(mktemp -d)
holder=""
trap '[ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
q() { psql -X -q -At -v ON_ERROR_STOP=1 -c "$1"; }

psql -X -q -v ON_ERROR_STOP=1 >/dev/null <<'SQL' || { echo "the table could not be made"; exit 1; }
SET client_min_messages = warning;
DROP TABLE IF EXISTS kxi_t;
CREATE TABLE kxi_t (id int PRIMARY KEY, name text);
INSERT INTO kxi_t SELECT g, 'n' || g FROM generate_series(1, 50) g;
SQL

# The statements of kxhost's sessions that run now, of the given text.
running() {
  q "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'kxhost $1' AND state = 'active'
     AND query LIKE '%$2%'"
}
# Starts kxhost on the operations in the background, waits until its statement holding TEXT runs
# (or waits on a lock) on the server, sends it the signal, and waits for its end: its status in
# $status, what it printed in $out and $err.
interrupt() {
  local signal=$1 text=$2
  shift 2
  "$kxhost" "$@" >"$work/out" 2>"$work/err" </dev/null &
  local pid=$! i
  for ((i = 0; i < 300; i++)); do
    [ "$(running "$pid" "$text")" = 1 ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ "$(running "$pid" "$text")" = 1 ] || problem "$signal: the statement holding \"$text\" never ran"
  kill -s "$signal" "$pid"
  wait "$pid"
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
  # The sessions have gone with kxhost; none of their statements is left running.
  for ((i = 0; i < 50 && $(running "$pid" "$text") != 0; i++)); do sleep 0.1; done
  [ "$(running "$pid" "$text")" = 0 ] || problem "$signal: a statement of kxhost runs on after its end"
}
expect_interrupted() {
  [ "$status" -eq 130 ] || problem "$1: status $status, expected 130; stdout: $out; stderr: $err"
  [[ "$err" == *"kxhost: interrupted by $1: 1 statement running on the server cancelled; $2"* ]] ||
    problem "$1: the interruption is not told as expected (\"$2\"): $err"
  [[ "$out" != *"> count kxi_t"* ]] || problem "$1: the operation after the interruption ran: $out"
}

# ---- An UPDATE of the sql connection, cut short: none of its rows is written, in either signal.
# Its sleep is long so that a loaded machine still finds it running before the signal; the cancel
# ends it at once.
for signal in INT TERM; do
  interrupt "$signal" "pg_sleep(10)" \
    "sql UPDATE kxi_t SET name = 'x' WHERE id BETWEEN 40 AND 42 AND pg_sleep(10) IS NOT NULL; count kxi_t"
  expect_interrupted "SIG$signal" "no transaction was open on the tables"
  [[ "$err" == *"canceling statement due to user request"* ]] || problem "SIG$signal: no error of the cancel: $err"
  [ "$(q "SELECT count(*) FROM kxi_t WHERE name = 'x'")" = 0 ] || problem "SIG$signal: the interrupted UPDATE wrote"
done

# ---- A statement that would keep its session busy long after kxhost: cancelled, not left running.
interrupt INT "pg_sleep(15)" "sql SELECT pg_sleep(15); count kxi_t"
expect_interrupted SIGINT "no transaction was open on the tables"

# ---- A modify of the tables inside nested transactions, waiting on a row another session holds:
# the modify is cancelled and both transactions rolled back, so the modify before it is undone too.
psql -X -q -c "BEGIN; UPDATE kxi_t SET name = 'held' WHERE id = 2; SELECT pg_sleep(60);" >/dev/null 2>&1 &
holder=$!
# The modify must find the row held: the holder's lock is waited for (a minute at most, a guard
# against a hang), and its absence fails the test rather than let the modify run unhindered.
held() {
  q "SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a USING (pid)
     WHERE a.query LIKE '%pg_sleep(60)%' AND l.mode = 'RowExclusiveLock'"
}
for ((i = 0; i < 600 && $(held) == 0; i++)); do sleep 0.1; done
[ "$(held)" != 0 ] || problem "the other session never held the row"
interrupt TERM 'UPDATE "kxi_t"' \
  "begin; seek kxi_t id 1; modify kxi_t name='a'; begin; seek kxi_t id 2; modify kxi_t name='b'; count kxi_t"
expect_interrupted SIGTERM "the 2 transactions open on the tables (nested) rolled back"
kill "$holder" 2>/dev/null
q "SELECT pg_cancel_backend(pid) FROM pg_stat_activity WHERE query LIKE '%pg_sleep(60)%' AND pid <> pg_backend_pid()" \
  >/dev/null
wait "$holder" 2>/dev/null
holder=""
[ "$(q "SELECT string_agg(name, ',' ORDER BY id) FROM kxi_t WHERE id <= 2")" = "n1,n2" ] ||
  problem "SIGTERM: the rows modified in the transactions interrupted are not as they were: $(q "SELECT * FROM kxi_t WHERE id <= 2")"

# Waits until the kxhost of pid has printed a thousand records (the read is under way), or ended.
await_reading() {
  local i
  for ((i = 0; i < 600; i++)); do
    [ "$(wc -l <"$work/out")" -ge 1000 ] && break
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
}

# ---- A read of many records, each printed as it comes: the signal ends it at the next record,
# rather than after the last of 100,000, and the script goes no further.
psql -X -q -v ON_ERROR_STOP=1 >/dev/null <<'SQL' || { echo "the large table could not be made"; exit 1; }
SET client_min_messages = warning;
DROP TABLE IF EXISTS kxi_big;
CREATE TABLE kxi_big (id int PRIMARY KEY, name text);
INSERT INTO kxi_big SELECT g, 'n' || g FROM generate_series(1, 100000) g;
SQL
for signal in INT TERM; do
  "$kxhost" "first kxi_big id; next kxi_big id 200000; count kxi_t" >"$work/out" 2>"$work/err" </dev/null &
  pid=$!
  await_reading "$pid"
  kill -s "$signal" "$pid"
  wait "$pid"
  status=$?
  printed=$(grep -c '^[0-9]*|n' "$work/out")
  [ "$status" -eq 130 ] || problem "SIG$signal during a read: status $status, expected 130: $(cat "$work/err")"
  [ "$printed" -ge 1000 ] && [ "$printed" -lt 100000 ] ||
    problem "SIG$signal during a read: $printed records printed, expected the read to stop at the signal"
  grep -q "kxhost: interrupted by SIG$signal" "$work/err" ||
    problem "SIG$signal during a read: the interruption is not told: $(cat "$work/err")"
  ! grep -q '> count kxi_t' "$work/out" || problem "SIG$signal during a read: the operation after it ran"
done
# The same read inside a transaction that modified a row: stopped, and the transaction rolled back.
"$kxhost" "begin; seek kxi_big id 1; modify kxi_big name='changed'; first kxi_big id; next kxi_big id 200000" \
  >"$work/out" 2>"$work/err" </dev/null &
pid=$!
await_reading "$pid"
kill -s INT "$pid"
wait "$pid"
status=$?
[ "$status" -eq 130 ] || problem "SIGINT during a read in a transaction: status $status: $(cat "$work/err")"
grep -q "the transaction open on the tables rolled back" "$work/err" ||
  problem "SIGINT during a read in a transaction: no rollback told: $(cat "$work/err")"
[ "$(q "SELECT name FROM kxi_big WHERE id = 1")" = n1 ] ||
  problem "SIGINT during a read in a transaction: the modify before it was kept"
psql -X -q -c "DROP TABLE kxi_big" >/dev/null

psql -X -q -c "DROP TABLE kxi_t" >/dev/null
[ "$fail" -eq 0 ] || exit 1
echo "kxhost cancels what runs on the server, rolls back and ends with 130 on SIGINT and SIGTERM"

#!/usr/bin/env bash
# kxhost when its server goes away: restarted, or replaced by a standby promoted in its place. On
# servers of the test's own, a sandbox of scripts/pg-sandbox.sh with a state file of its own and a
# standby made from it with pg_basebackup -R. The process waits on a lock (an SQL command) while
# the test works on the servers under it, then goes on: its SQL command fails, reconnect opens its
# connection again, and its tables work again, going on where they stood. For the failover its
# connection text names both servers with target_session_attrs=read-write: its adds after the
# promote land on the new primary, and the rows there are those of every add it reported done,
# those before the failover among them, and of no add it rolled back.
#
#   kxhost_failover.sh KXHOST
#
# Needs the PostgreSQL server programs (and, as the other kxhost tests, the server of
# scripts/pg-sandbox.sh): without them the test fails when CI is set, else it is skipped (exit 77).
set -uo pipefail
kxhost=$1
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

. "$here/kxhost_test_lib.sh"
bindir=${KX_PG_BINDIR:-/usr/lib/postgresql/15/bin}
if [ ! -x "$bindir/pg_basebackup" ]; then
  echo "no pg_basebackup in $bindir"
  if [ -n "${CI:-}" ]; then exit 1; fi
  exit 77
fi

work=$(mktemp -d)
state=$work/sandbox.state
sandbox() { KX_PG_SANDBOX_STATE=$state bash "$repo/scripts/pg-sandbox.sh" "$@"; }
as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
dir=""
holder=""
kxpid=""
cleanup() {
  [ -n "$kxpid" ] && kill -CONT "$kxpid" 2>/dev/null
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  [ -n "$dir" ] && [ -f "$dir/standby/postmaster.pid" ] &&
    as_owner "$bindir/pg_ctl" -D "$dir/standby" -m immediate -w -t 30 stop >/dev/null 2>&1
  sandbox stop >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

env=$(sandbox start) || { echo "the test's own server did not start: $env"; exit 1; }
primary=$(sed -n 's/^export PGPORT=//p' <<<"$env")
dir=$(sed -n 's/^export KX_PG_SANDBOX=//p' <<<"$env")
pq() { psql -X -q -At -h 127.0.0.1 -p "$1" -U postgres -d kxtest -v ON_ERROR_STOP=1 -c "$2"; }
pq "$primary" "CREATE TABLE t (id int PRIMARY KEY, name text);
               INSERT INTO t SELECT g, 'n' || g FROM generate_series(1, 200) g;
               CREATE TABLE w (id int PRIMARY KEY, n int)" || { echo "the tables could not be made"; exit 1; }

# expect PORT NAME: psql's answers to the script of $exp on the server of PORT into $work/NAME.
expect() {
  psql -X -q -A -F'|' -P footer=off -h 127.0.0.1 -p "$1" -U postgres -d kxtest -v ON_ERROR_STOP=1 -f "$exp" \
    >"$work/$2" || problem "psql could not answer the script $2"
}
# run_waiting NAME CONNECT WORK: kxhost on $ops; once it waits on the lock the test holds on the
# server of port $primary, it is stopped (SIGSTOP) while WORK runs, then let go. Its status in
# $status, what it printed in $work/NAME.out and .err.
run_waiting() {
  local name=$1 connect=$2 work_fn=$3 i waiting=""
  PGAPPNAME=kxholder psql -X -q -h 127.0.0.1 -p "$primary" -U postgres -d kxtest -c "SELECT pg_advisory_lock(4242)" \
    -c "SELECT pg_sleep(300)" >/dev/null 2>&1 &
  holder=$!
  for ((i = 0; i < 200; i++)); do
    [ "$(pq "$primary" "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND objid = 4242 AND granted")" = 1 ] &&
      break
    sleep 0.05
  done
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0 "$kxhost" --connect "$connect" -f "$ops" \
    >"$work/$name.out" 2>"$work/$name.err" </dev/null &
  kxpid=$!
  for ((i = 0; i < 600; i++)); do
    waiting=$(pq "$primary" "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'
                             AND query LIKE '%4242%'")
    [ "$waiting" = 1 ] && break
    kill -0 "$kxpid" 2>/dev/null || break
    sleep 0.05
  done
  [ "$waiting" = 1 ] || problem "$name: the process never waited on the lock: $(cat "$work/$name.err")"
  kill -STOP "$kxpid"
  "$work_fn"
  kill -CONT "$kxpid"
  wait "$kxpid"
  status=$?
  kxpid=""
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  holder=""
}
compare() {
  local name=$1
  [ "$status" -eq 0 ] || problem "$name: status $status: $(head -c 2000 "$work/$name.err")"
  diff -u "$work/$name.expected" "$work/$name.out" >"$work/$name.diff" || {
    problem "$name: what kxhost printed differs from psql's answers:"
    head -40 "$work/$name.diff"
  }
}

# ---- A restart under the process: its sessions end; reconnected, its tables go on.
ops=$work/restart.kx exp=$work/restart.sql
: >"$ops"
: >"$exp"
for v in 5 6 7 5; do kx_op "seek t id $v" "SELECT * FROM t WHERE id = $v"; done
kx_op "first t id" "SELECT * FROM t ORDER BY id LIMIT 1"
kx_op "next t id 10" "SELECT * FROM t ORDER BY id OFFSET 1 LIMIT 10"
kx_op_failing "sql SELECT 1 AS waited FROM pg_advisory_xact_lock(4242)"
kx_op "reconnect"
kx_note "(reconnected)"
for v in 5 6 8; do kx_op "seek t id $v" "SELECT * FROM t WHERE id = $v"; done
kx_op "add w id=1 n=1" "SELECT 1 AS id, 1 AS n"
kx_op "sql SELECT count(*) AS added FROM w" "SELECT 1 AS added"
expect "$primary" restart.expected
restart() { sandbox restart || problem "the server did not restart"; }
run_waiting restart "host=127.0.0.1 port=$primary dbname=kxtest user=postgres" restart
compare restart
grep -q "error 22: The connection to the server .* was lost" "$work/restart.err" ||
  problem "restart: the SQL command's end is not told as a lost connection: $(cat "$work/restart.err")"

# ---- A standby promoted in place of the primary.
as_owner "$bindir/pg_basebackup" -h 127.0.0.1 -p "$primary" -U postgres -D "$dir/standby" -R -X stream -c fast \
  >"$work/basebackup.log" 2>&1 || { problem "pg_basebackup failed: $(cat "$work/basebackup.log")"; exit 1; }
# Another test may take the port drawn before the standby binds it: draw again then.
for ((i = 0; i < 5; i++)); do
  standby=$(listen_port) || { problem "no free port for the standby"; exit 1; }
  as_owner "$bindir/pg_ctl" -D "$dir/standby" -o "-p $standby" -l "$dir/standby/standby.log" -w -t 60 start \
    >"$work/standby.log" 2>&1 && break
  standby=""
done
[ -n "$standby" ] || { problem "the standby did not start: $(cat "$work/standby.log" "$dir/standby/standby.log")"; exit 1; }
[ "$(pq "$standby" "SELECT pg_is_in_recovery()")" = t ] || problem "the standby is not in recovery"

ops=$work/failover.kx exp=$work/failover.sql
: >"$ops"
: >"$exp"
ledger=()
add() {
  kx_op "add w id=$1 n=$2" "SELECT $1 AS id, $2 AS n"
  [ "${3:-}" = rolled-back ] || ledger+=("$1")
}
for i in 1 2 3 4 5; do add $((100 + i)) 1; done
kx_op begin
add 111 1
add 112 1
kx_op commit
kx_op begin
add 121 1 rolled-back
kx_op rollback
kx_op "seek t id 9" "SELECT * FROM t WHERE id = 9"
kx_op_failing "sql SELECT 1 AS waited FROM pg_advisory_xact_lock(4242)"
kx_op "reconnect"
kx_note "(reconnected)"
for i in 1 2 3 4 5; do add $((200 + i)) 2; done
kx_op begin
add 211 2
add 212 2
kx_op commit
kx_op begin
add 221 2 rolled-back
kx_op rollback
kx_op "seek t id 9" "SELECT * FROM t WHERE id = 9"
kx_op "sql SELECT CASE WHEN pg_is_in_recovery() THEN 'standby' ELSE 'primary' END AS role, current_setting('port') AS port" \
  "SELECT 'primary' AS role, '$standby' AS port"
expect "$primary" failover.expected
# The primary's last writes reach the standby before it stops: what the test counts is where the
# driver writes, not what asynchronous replication loses.
failover() {
  local lsn i
  lsn=$(pq "$primary" "SELECT pg_current_wal_insert_lsn()")
  for ((i = 0; i < 600; i++)); do
    [ "$(pq "$standby" "SELECT pg_last_wal_replay_lsn() >= '$lsn'")" = t ] && break
    sleep 0.05
  done
  as_owner "$bindir/pg_ctl" -D "$dir/data" -m immediate -w -t 30 stop >/dev/null 2>&1 || problem "the primary did not stop"
  as_owner "$bindir/pg_ctl" -D "$dir/standby" -w -t 60 promote >/dev/null 2>&1 || problem "the standby was not promoted"
}
run_waiting failover "host=127.0.0.1,127.0.0.1 port=$primary,$standby dbname=kxtest user=postgres
                      target_session_attrs=read-write" failover
compare failover
found=$(pq "$standby" "SELECT string_agg(id::text, ' ' ORDER BY id) FROM w WHERE id > 100")
[ "$found" = "${ledger[*]}" ] ||
  problem "failover: the rows on the new primary are not those of the adds reported done: expected ${ledger[*]}, found $found"

exit $fail

#!/usr/bin/env bash
# kxhost behind a connection pooler: pgbouncer, started here with an ini, a port and files of the
# test's own (run as the postgres user when the test runs as root), in front of the test server.
# Three kxhost processes at once seek two tables of one shape (t, and u whose names start "U-"),
# found and missing, browse them across blocks along the key and along a non-unique item without
# an index (whose blocks come from the server's cursors), and add rows in transactions, some
# rolled back; under transaction pooling and session pooling, with a pool of one server session
# and of two. Every row printed is psql's, and the rows added in the transactions reported
# committed are in the table, and no other. Then the server sessions are replaced under a process
# that waits on a lock in one of them (its SQL command fails): under transaction pooling its tables
# go on, their rows psql's; under session pooling their next operation fails as a lost connection
# and, reconnected, they go on. A process that needs a second server session (the SQL commands')
# from a session pool of one fails with the pooler's reason, and its tables go on.
#
#   kxhost_pgbouncer.sh KXHOST
#
# Needs the server of scripts/pg-sandbox.sh and pgbouncer: without them the test fails when CI is
# set, else it is skipped (exit 77).
set -uo pipefail
kxhost=$1

. "$(dirname "$0")/kxhost_test_lib.sh"
. "$(dirname "$0")/pgbouncer_lib.sh"

work=$(mktemp -d)
chmod 755 "$work"
db=kxpool_$$
holder=""
cleanup() {
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  stop_pooler
  psql -X -q -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

[ "$(id -u)" = 0 ] && chown postgres: "$work"
q() { psql -X -q -At -v ON_ERROR_STOP=1 -d "$db" -c "$1"; }

psql -X -q -v ON_ERROR_STOP=1 -c "CREATE DATABASE $db TEMPLATE template0" >/dev/null || {
  echo "the database could not be made"
  exit 1
}
# t and u alike but for their names: every seek and browse of one is the other's with another
# table's name, and a statement of one run for the other gives the other's rows. Ids divisible by
# 7 are missing; names repeat (211 values) and have no index.
psql -X -q -v ON_ERROR_STOP=1 -d "$db" >/dev/null <<'SQL' || { echo "the tables could not be made"; exit 1; }
CREATE TABLE t (id int PRIMARY KEY, name text NOT NULL, amount int);
CREATE TABLE u (LIKE t INCLUDING ALL);
INSERT INTO t SELECT g, 'T-' || lpad((g * 37 % 211)::text, 3, '0'), g % 97 FROM generate_series(1, 2000) g
  WHERE g % 7 <> 0;
INSERT INTO u SELECT g, 'U-' || lpad((g * 37 % 211)::text, 3, '0'), g % 89 FROM generate_series(1, 2000) g
  WHERE g % 7 <> 0;
CREATE TABLE w (id int PRIMARY KEY, proc int NOT NULL, n int NOT NULL, note text);
SQL

# ---- The scripts: each process's operations, and psql's script that prints what kxhost must.
# Ids present: 1 to 2000 but those divisible by 7.
present() { [ "$1" -ge 1 ] && [ "$1" -le 2000 ] && [ $(($1 % 7)) -ne 0 ]; }
# seek TABLE VALUE: a seek by id; when nothing is found, the row past the value, or the end.
seek() {
  local table=$1 value=$2
  if present "$value"; then
    kx_op "seek $table id $value" "SELECT * FROM $table WHERE id = $value"
  else
    kx_op "seek $table id $value"
    kx_note "(not found)"
    printf 'SELECT * FROM %s WHERE id > %s ORDER BY id LIMIT 1;\n' "$table" "$value" >>"$exp"
    [ "$value" -lt 2000 ] || kx_note "(end of file)"
  fi
}
# make_process K TABLE OTHER: process K's script: transactions adding rows to w (ids K*1000 on),
# every third rolled back, each seeking TABLE (its statements first prepared inside them); seeks of
# TABLE, browses of TABLE and OTHER along the key and the name. The ids it commits go to
# committed_K.
make_process() {
  local k=$1 table=$2 other=$3 i j
  ops=$work/ops_$k exp=$work/exp_$k.sql
  : >"$ops"
  : >"$exp"
  : >"$work/committed_$k"
  for ((j = 0; j < 5; j++)); do
    local a=$((k * 1000 + 2 * j)) b=$((k * 1000 + 2 * j + 1)) v=$(((k * 53 + j * 311) % 1990 + 5))
    kx_op "begin"
    kx_op "add w id=$a proc=$k n=$j note='p$k-$j'" "SELECT $a AS id, $k AS proc, $j AS n, 'p$k-$j'::text AS note"
    seek "$table" "$v"
    seek "$table" $((v + 1))
    seek "$table" $((v + 2))
    kx_op "add w id=$b proc=$k n=$j note='q$k-$j'" "SELECT $b AS id, $k AS proc, $j AS n, 'q$k-$j'::text AS note"
    if [ $((j % 3)) -eq 2 ]; then
      kx_op "rollback"
    else
      kx_op "commit"
      printf '%s\n%s\n' "$a" "$b" >>"$work/committed_$k"
    fi
  done
  for ((i = 0; i < 10; i++)); do seek "$table" $(((k * 131 + i * 467) % 2010 + 1)); done
  kx_op "first $table id" "SELECT * FROM $table ORDER BY id LIMIT 1"
  kx_op "next $table id 30" "SELECT * FROM $table ORDER BY id OFFSET 1 LIMIT 30"
  kx_op "first $other name" "SELECT * FROM $other ORDER BY name, id LIMIT 1"
  kx_op "next $other name 60" "SELECT * FROM $other ORDER BY name, id OFFSET 1 LIMIT 60"
  for ((i = 0; i < 10; i++)); do seek "$table" $(((k * 71 + i * 293) % 2010 + 1)); done
  kx_op "last $other id" "SELECT * FROM $other ORDER BY id DESC LIMIT 1"
  kx_op "previous $other id 20" "SELECT * FROM $other ORDER BY id DESC OFFSET 1 LIMIT 20"
  psql -X -q -A -F'|' -P footer=off -d "$db" -v ON_ERROR_STOP=1 -f "$exp" >"$work/expected_$k" ||
    problem "psql could not answer process $k's script"
}
make_process 1 t u
make_process 2 u t
make_process 3 t t

connect() { printf 'host=127.0.0.1 port=%s dbname=kxpool user=%s' "$port" "${PGUSER:-postgres}"; }
run_kxhost() {
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0 "$kxhost" --connect "$(connect)" \
    --option "KX Cache Size=7" "$@" </dev/null
}

# three MODE SIZE: the three processes at once through the pooler; their rows and their adds.
three() {
  local what="$1 pooling, a pool of $2" k
  start_pooler "$1" "$2" || return
  q "TRUNCATE w"
  local pids=()
  for k in 1 2 3; do
    run_kxhost -f "$work/ops_$k" >"$work/out_$k" 2>"$work/err_$k" &
    pids+=($!)
  done
  for k in 1 2 3; do
    wait "${pids[k - 1]}"
    local status=$?
    [ "$status" -eq 0 ] || problem "$what: process $k ended with status $status: $(head -c 2000 "$work/err_$k")"
    if ! diff -u "$work/expected_$k" "$work/out_$k" >"$work/diff_$k"; then
      problem "$what: process $k's rows differ from psql's ($(grep -c '^+[^+]' "$work/diff_$k") lines):"
      head -40 "$work/diff_$k"
    fi
    local ids
    ids=$(q "SELECT id FROM w WHERE proc = $k ORDER BY id")
    [ "$ids" = "$(cat "$work/committed_$k")" ] ||
      problem "$what: the rows process $k added in transactions committed are not the table's:" \
        "expected $(tr '\n' ' ' <"$work/committed_$k"), found $(echo "$ids" | tr '\n' ' ')"
  done
}
three transaction 2
three transaction 1
three session 2

# ---- The server sessions replaced under a process that waits: the process seeks and browses,
# then waits (its SQL command waits on a lock the test holds); the test ends every server session
# of the pool, which held the process's prepared statements and cursors, and compares what the
# process goes on with. Under transaction pooling its tables' next transactions get new sessions;
# under session pooling their session was their own: their next operation fails as a lost
# connection, and after reconnect they go on.
replaced() {
  local mode=$1
  start_pooler "$mode" 2 || return
  ops=$work/ops_r exp=$work/exp_r.sql
  : >"$ops"
  : >"$exp"
  for ((i = 0; i < 10; i++)); do seek t $((i * 97 + 3)); done
  kx_op "first u name" "SELECT * FROM u ORDER BY name, id LIMIT 1"
  kx_op "next u name 30" "SELECT * FROM u ORDER BY name, id OFFSET 1 LIMIT 30"
  # The session it waits in ends under it.
  kx_op_failing "sql SELECT 1 AS waited FROM pg_advisory_xact_lock(4242)"
  if [ "$mode" = session ]; then
    kx_op_failing "seek t id 5"
    kx_op "reconnect"
    kx_note "(reconnected)"
  fi
  for ((i = 0; i < 10; i++)); do seek t $((i * 97 + 3)); done
  kx_op "next u name 30" "SELECT * FROM u ORDER BY name, id OFFSET 31 LIMIT 30"
  for ((i = 0; i < 10; i++)); do seek u $((i * 89 + 11)); done
  psql -X -q -A -F'|' -P footer=off -d "$db" -v ON_ERROR_STOP=1 -f "$exp" >"$work/expected_r" ||
    problem "psql could not answer the waiting process's script"

  PGAPPNAME=kxholder psql -X -q -d "$db" -c "SELECT pg_advisory_lock(4242)" -c "SELECT pg_sleep(300)" \
    >/dev/null 2>&1 &
  holder=$!
  for ((i = 0; i < 100; i++)); do
    [ "$(q "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND objid = 4242 AND granted")" = 1 ] && break
    sleep 0.05
  done
  run_kxhost -f "$ops" >"$work/out_r" 2>"$work/err_r" &
  local pid=$!
  local waiting=""
  for ((i = 0; i < 600; i++)); do
    waiting=$(q "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()
                 AND wait_event_type = 'Lock' AND query LIKE '%4242%'")
    [ "$waiting" = 1 ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  [ "$waiting" = 1 ] || problem "$mode pooling: the process never waited on the lock: $(cat "$work/err_r")"
  # Every server session the pooler has (the process's statements and cursors were made in them),
  # the one waiting among them last: ended first, it would let the process go on to its next
  # operation while the session of its tables still stood.
  local ended
  ended=$(q "SELECT count(*) FILTER (WHERE pg_terminate_backend(pid, 10000)) FROM (SELECT pid FROM pg_stat_activity
             WHERE datname = current_database() AND backend_type = 'client backend'
             AND application_name <> 'kxholder' AND pid <> pg_backend_pid()
             ORDER BY wait_event_type IS NOT DISTINCT FROM 'Lock') AS sessions")
  [ "$ended" -ge 1 ] || problem "$mode pooling: no server session to end"
  wait "$pid"
  local status=$?
  kill "$holder" 2>/dev/null
  q "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = 'kxholder'" >/dev/null
  holder=""
  [ "$status" -eq 0 ] || problem "$mode pooling, a session replaced: status $status: $(head -c 2000 "$work/err_r")"
  if ! diff -u "$work/expected_r" "$work/out_r" >"$work/diff_r"; then
    problem "$mode pooling, a session replaced: rows differ from psql's:"
    head -40 "$work/diff_r"
  fi
  if [ "$mode" = session ]; then
    grep -q "error 22: The connection to the server .* was lost" "$work/err_r" ||
      problem "session pooling: the lost session is not told as such: $(cat "$work/err_r")"
  fi
}
replaced transaction

# ---- Another process's statements and cursor in the server session a process gets next. Under
# transaction pooling a process's transactions take the server session idle the longest
# (server_round_robin). Process B reads u alone: its prepared statements and an open cursor stay in
# the pool's one session. A client holds that session while process A reads t (the pooler opens a
# second one for it) and then waits; the client lets the session go, then A goes on: its next reads
# get B's session first. They give t's rows, psql's, never those of B's statements or cursor, which
# B numbered as A numbers its own.
shared() {
  start_pooler transaction 2 || return
  run_kxhost "seek u id 5; seek u id 6; seek u id 8; first u name; next u name 30" >"$work/out_b" 2>&1 ||
    problem "process B: $(head -c 2000 "$work/out_b")"
  ops=$work/ops_a exp=$work/exp_a.sql
  : >"$ops"
  : >"$exp"
  for v in 5 6; do seek t "$v"; done
  kx_op "first t name" "SELECT * FROM t ORDER BY name, id LIMIT 1"
  kx_op "next t name 20" "SELECT * FROM t ORDER BY name, id OFFSET 1 LIMIT 20"
  kx_op "sql SELECT 1 AS waited FROM pg_advisory_xact_lock(4243)" "SELECT 1 AS waited"
  for v in 8 9 5 6 10; do seek t "$v"; done
  kx_op "next t name 30" "SELECT * FROM t ORDER BY name, id OFFSET 21 LIMIT 30"
  psql -X -q -A -F'|' -P footer=off -d "$db" -v ON_ERROR_STOP=1 -f "$exp" >"$work/expected_a" ||
    problem "psql could not answer process A's script"
  # Locks 4243 (A waits on it) and 4244 (the client holding B's session waits on it), each held by
  # a session of the server's own that the test ends to let go.
  local i lock holders=()
  for lock in 4243 4244; do
    PGAPPNAME=kxholder$lock psql -X -q -d "$db" -c "SELECT pg_advisory_lock($lock)" -c "SELECT pg_sleep(300)" \
      >/dev/null 2>&1 &
    holders+=($!)
  done
  for ((i = 0; i < 100; i++)); do
    [ "$(q "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND objid IN (4243, 4244) AND granted")" = 2 ] &&
      break
    sleep 0.05
  done
  waiting_on() {
    q "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock'
       AND query LIKE '%($1)%' AND application_name NOT LIKE 'kxholder%'"
  }
  psql -X -q -h 127.0.0.1 -p "$port" -d kxpool -c "SELECT pg_advisory_xact_lock(4244)" >/dev/null 2>&1 &
  local client=$!
  for ((i = 0; i < 200 && $(waiting_on 4244) != 1; i++)); do sleep 0.05; done
  run_kxhost -f "$ops" >"$work/out_a" 2>"$work/err_a" &
  local pid=$!
  for ((i = 0; i < 600 && $(waiting_on 4243) != 1; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  [ "$(waiting_on 4243)" = 1 ] || problem "process A never waited on the lock: $(cat "$work/err_a")"
  q "SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE application_name = 'kxholder4244'" >/dev/null
  wait "$client"
  q "SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE application_name = 'kxholder4243'" >/dev/null
  wait "$pid"
  local status=$?
  kill "${holders[@]}" 2>/dev/null
  [ "$status" -eq 0 ] || problem "another process's session: process A ended with status $status: $(head -c 2000 "$work/err_a")"
  if ! diff -u "$work/expected_a" "$work/out_a" >"$work/diff_a"; then
    problem "another process's session: process A's rows differ from psql's:"
    head -40 "$work/diff_a"
  fi
}
shared
replaced session

# ---- The SQL commands take a server session of their own beside the tables': from a session pool
# of one, the second waits until the pooler gives up, and fails with its reason.
start_pooler session 1 2 && {
  run_kxhost "seek t id 1; ! sql SELECT 1 AS one; seek t id 2" >"$work/out_s" 2>"$work/err_s"
  status=$?
  [ "$status" -eq 0 ] || problem "a pool of one: status $status: $(cat "$work/err_s")"
  grep -q 'query_wait_timeout' "$work/err_s" ||
    problem "a pool of one: the SQL commands' session refused without the pooler's reason: $(cat "$work/err_s")"
  ! grep -q 'client encoding' "$work/err_s" ||
    problem "a pool of one: the session the pooler did not give is told as an encoding refused: $(cat "$work/err_s")"
  [ "$(grep -c '^1|T-037|1$\|^2|T-074|2$' "$work/out_s")" = 2 ] ||
    problem "a pool of one: the tables did not go on: $(cat "$work/out_s")"
}

exit $fail

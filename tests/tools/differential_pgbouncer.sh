#!/usr/bin/env bash
# The randomized differential test behind a transaction pooler: pgbouncer, started here with an ini,
# a port and files of the test's own (run as the postgres user when the test runs as root), in
# front of the test server in pool_mode=transaction with a pool of two server sessions. The driver
# and the test's other client, which writes the same tables meanwhile, both connect through it, so
# that the server sessions the driver is lent between its transactions carry the other client's
# transactions too; the oracle asks the server itself. Runs in a database of its own.
#
#   differential_pgbouncer.sh DIFFERENTIAL
#
# Without variables: one fixed seed of each table (each with another block size), then new random
# seeds for 60 s. KX_POOL_FIXED=all runs every fixed seed instead (KX_POOL_FIXED=none, none);
# KX_FUZZ_SECONDS sets the random run's length (0: none); KX_POOL_ROUND_ROBIN=0 lends the session
# used last rather than the one idle the longest. KX_FUZZ_SEED runs that seed alone; the
# other variables of the differential test (KX_FUZZ_TABLES, KX_FUZZ_TRACE, KX_FUZZ_REPLAY, ...)
# go to it as they are. The cases of failures are written to KX_FUZZ_SCRIPTS (the current folder).
#
# Needs the server of scripts/pg-sandbox.sh and pgbouncer: without them the test fails when CI is
# set, else it is skipped (exit 77).
set -uo pipefail
differential=$1

. "$(dirname "$0")/kxhost_test_lib.sh"
pgbouncer=$(command -v pgbouncer 2>/dev/null || echo /usr/sbin/pgbouncer)
if [ ! -x "$pgbouncer" ]; then
  echo "no pgbouncer (apt-get install pgbouncer; scripts/test.sh installs it)"
  if [ -n "${CI:-}" ]; then exit 1; fi
  exit 77
fi

work=$(mktemp -d)
chmod 755 "$work"
db=kx_differential_pool_$$
stop_pooler() {
  [ -f "$work/pgbouncer.pid" ] || return 0
  local pid
  pid=$(cat "$work/pgbouncer.pid")
  kill "$pid" 2>/dev/null
  for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  rm -f "$work/pgbouncer.pid"
}
cleanup() {
  stop_pooler
  psql -X -q -d postgres -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
[ "$(id -u)" = 0 ] && chown postgres: "$work"

PGOPTIONS="-c client_min_messages=warning" psql -X -q -d postgres -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" \
  -c "CREATE DATABASE $db TEMPLATE template0" >/dev/null || {
  echo "FAILED: cannot make database $db"
  exit 1
}

port=""
for ((i = 0; i < 50; i++)); do
  candidate=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
  (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null || { port=$candidate; break; }
done
[ -n "$port" ] || { echo "FAILED: no free port for pgbouncer"; exit 1; }
# Two server sessions: the driver's transaction holds one while the other client writes in the
# other, and each of the driver's statements outside a transaction takes the one idle the longest
# (server_round_robin), the one the other client wrote in last as often as not: its statements and
# cursors are soon found missing. KX_POOL_ROUND_ROBIN=0 gives the one used last instead: the driver
# mostly finds its own again, after the other client's transactions ran in it.
cat >"$work/pgbouncer.ini" <<EOF
[databases]
kxpool = host=127.0.0.1 port=${PGPORT:-5432} dbname=$db user=${PGUSER:-postgres}
[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $port
unix_socket_dir =
auth_type = any
pool_mode = transaction
default_pool_size = 2
max_client_conn = 50
query_wait_timeout = 60
server_round_robin = ${KX_POOL_ROUND_ROBIN:-1}
logfile = $work/pgbouncer.log
pidfile = $work/pgbouncer.pid
EOF
[ "$(id -u)" = 0 ] && chown postgres: "$work/pgbouncer.ini"
as_owner "$pgbouncer" -d "$work/pgbouncer.ini" >>"$work/pgbouncer.out" 2>&1 || {
  echo "FAILED: pgbouncer did not start: $(cat "$work/pgbouncer.out" "$work/pgbouncer.log" 2>/dev/null)"
  exit 1
}
ready=""
for ((i = 0; i < 100; i++)); do
  psql -X -q -h 127.0.0.1 -p "$port" -d kxpool -c "SELECT 1" >/dev/null 2>&1 && { ready=1; break; }
  sleep 0.1
done
[ -n "$ready" ] || { echo "FAILED: pgbouncer does not answer: $(cat "$work/pgbouncer.log")"; exit 1; }

export PGDATABASE=$db
export KX_FUZZ_CONNECT="host=127.0.0.1 port=$port dbname=kxpool user=${PGUSER:-postgres}"
fail=0
run() {
  "$differential"
  local status=$?
  [ "$status" -eq 0 ] || fail=1
  [ "$status" -ne 77 ] || exit 77
}

if [ -n "${KX_FUZZ_SEED:-}" ]; then
  run
else
  seconds=${KX_FUZZ_SECONDS:-60}
  case ${KX_POOL_FIXED:-some} in
    all) KX_FUZZ_SECONDS=0 run ;;
    none) ;;
    *)
      # Seed S takes table S % 19 and block size S / 19 % 5: 20 n gives table n with the block
      # sizes in turn; the table outside the rotation with two of them.
      for seed in $(seq 0 20 360) 1000000000 1000000003; do
        echo "differential: seed $seed through the pooler"
        KX_FUZZ_SECONDS=0 KX_FUZZ_SEED=$seed run
      done
      ;;
  esac
  [ "$seconds" -eq 0 ] || KX_FUZZ_SECONDS=$seconds run
fi
[ "$fail" -eq 0 ] || echo "FAILED: the driver behind the pooler gave answers other than the server's (above)"
exit $fail

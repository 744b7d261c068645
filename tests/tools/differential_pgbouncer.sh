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
. "$(dirname "$0")/pgbouncer_lib.sh"

work=$(mktemp -d)
chmod 755 "$work"
db=kx_differential_pool_$$
cleanup() {
  stop_pooler
  psql -X -q -d postgres -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

[ "$(id -u)" = 0 ] && chown postgres: "$work"

PGOPTIONS="-c client_min_messages=warning" psql -X -q -d postgres -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" \
  -c "CREATE DATABASE $db TEMPLATE template0" >/dev/null || {
  echo "FAILED: cannot make database $db"
  exit 1
}

# Two server sessions: the driver's transaction holds one while the other client writes in the
# other, and each of the driver's statements outside a transaction takes the one idle the longest
# (server_round_robin), the one the other client wrote in last as often as not: its statements and
# cursors are soon found missing. KX_POOL_ROUND_ROBIN=0 gives the one used last instead: the driver
# mostly finds its own again, after the other client's transactions ran in it.
start_pooler transaction 2 60 "${KX_POOL_ROUND_ROBIN:-1}" || exit 1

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

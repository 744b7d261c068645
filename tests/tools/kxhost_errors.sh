#!/usr/bin/env bash
# kxhost's errors say what happened, checked with psql: a connection the server ended (terminated
# by another session, or by idle_in_transaction_session_timeout) is said lost, not refused, with
# the server's reason and SQLSTATE; a column whose type changed under a browse names the item, both
# types and the value; dates, times and date-times are refused alike in the compact and the dashed
# form, naming the item and the value; a prefix seek on a citext key ignores case as its equality
# does (psql's count of LIKE is the oracle); a commit or rollback with no transaction says none is
# open.
#
#   kxhost_errors.sh KXHOST
#
# Needs the server of scripts/pg-sandbox.sh: without it the test fails when CI is set, else it is
# skipped (exit 77).
set -uo pipefail
kxhost=$1

. "$(dirname "$0")/kxhost_test_lib.sh"

q() { psql -X -q -At -v ON_ERROR_STOP=1 -c "$1"; }
# The sessions of this run are told apart from the other tests' by their application name.
app="kxhost_errors_$$"

psql -X -q -v ON_ERROR_STOP=1 >/dev/null 2>&1 <<'SQL' || { echo "the test tables could not be made"; exit 1; }
SET client_min_messages = warning;
CREATE EXTENSION IF NOT EXISTS citext;
DROP TABLE IF EXISTS kxe_rows, kxe_dates, kxe_member;
CREATE TABLE kxe_rows (id serial PRIMARY KEY, a integer);
INSERT INTO kxe_rows (a) SELECT i FROM generate_series(1, 300) i;
CREATE TABLE kxe_dates (id serial PRIMARY KEY, d date, t time, ts timestamp);
INSERT INTO kxe_dates (d, t, ts) VALUES ('2020-01-02', '10:00', '2020-01-02 10:00');
CREATE TABLE kxe_member (id serial PRIMARY KEY, email citext UNIQUE);
INSERT INTO kxe_member (email) SELECT 'User' || i || '@Example.org' FROM generate_series(1, 200) i;
SQL

# ---- A connection the server ended. The script's sql lines run on a connection of their own, so
# the table's connection is idle while they run.
cases=(
  "terminated by another session|first kxe_rows id; sql SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE application_name = '$app' AND pid <> pg_backend_pid(); first kxe_rows id|57P01|terminating connection due to administrator command"
  "idle in a transaction too long|begin; first kxe_rows id; sql SELECT pg_sleep(1); first kxe_rows id|25P03|terminating connection due to idle-in-transaction timeout"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name ops state reason <<<"$c"
  out=$("$kxhost" --connect "application_name=$app options='-c idle_in_transaction_session_timeout=300'" "$ops" 2>&1)
  status=$?
  [ $status -eq 1 ] || problem "$name: the read after the end should fail (status $status): $out"
  [[ "$out" == *"error 22: The connection to the server $PGHOST was lost (SQLSTATE $state)."* ]] ||
    problem "$name: the error should say the connection was lost, with SQLSTATE $state: $out"
  [[ "$out" == *"FATAL:  $reason"* ]] || problem "$name: the server's reason is missing: $out"
  [[ "$out" != *"Cannot connect"* ]] || problem "$name: a connection that was open is not one that cannot be made: $out"
done
# A server that cannot be reached at all still cannot be connected to.
out=$("$kxhost" --connect "host=127.0.0.1 port=1 connect_timeout=5" "first kxe_rows id" 2>&1)
[[ "$out" == *"Cannot connect to the server"* ]] || problem "a refused connection should say it cannot connect: $out"

# ---- A column whose type changed between two blocks of a browse.
out=$("$kxhost" --option "KX Cache Size=50" \
  "first kxe_rows id; sql ALTER TABLE kxe_rows ALTER COLUMN a TYPE text USING 'v' || a; next kxe_rows id 60" 2>&1)
status=$?
[ $status -eq 1 ] || problem "the browse should fail on the changed column (status $status): $out"
value=$(grep -oE "'v[0-9]+'" <<<"$out" | head -1)
[ -n "$value" ] && [ "$(q "SELECT count(*) FROM kxe_rows WHERE a = $value")" = 1 ] ||
  problem "the error should name a value the server holds: $out"
[[ "$out" == *"error 53: The value $value that the server sends as text cannot be converted to the item a (NA_IT_I4)."* ]] ||
  problem "the error should name the item, both types and the value: $out"

# ---- Dates, times and date-times: the compact and the dashed form are read and refused alike.
for c in "d 20200102|1" "d 2020-01-02|1" "t 100000|1" "t 10:00:00|1" "ts 20200102100000000|1" "ts '2020-01-02 10:00'|1" \
         "d 20201301|" "d 2020-13-01|" "d 20200230|" "d 2020-02-30|" "d abc|" "t 250000|" "t 25:00:00|" "t 106000|" \
         "ts 20201302100000000|" "ts '2020-13-02 10:00'|" "ts 20200102250000000|" "ts '2020-01-02 25:00'|"; do
  seek=${c%|*}
  found=${c#*|}
  item=${seek%% *}
  value=${seek#* }
  value=${value//\'/}
  out=$("$kxhost" "seek kxe_dates $seek" 2>&1)
  status=$?
  if [ -n "$found" ]; then
    [ $status -eq 0 ] && [ "$(sed -n 3p <<<"$out" | cut -d'|' -f1)" = "$found" ] || problem "seek $seek: $out"
  else
    [ $status -eq 1 ] || problem "seek $seek should fail (status $status): $out"
    # kxhost refuses it itself, as the host does a value that is not of the item's type.
    [[ "$out" == *"kxhost: item $item ("*"'$value' is not a valid"* ]] ||
      problem "kxhost should refuse seek $seek, naming the item and the value: $out"
    [[ "$out" != *"SQLSTATE"* ]] || problem "seek $seek reached the server: $out"
  fi
done

# ---- A prefix seek on a citext key: citext's LIKE ignores case, as its equality does.
expected=$(q "SELECT count(*) FROM kxe_member WHERE email LIKE 'user12%'")
[ "$expected" -gt 0 ] || problem "psql should find rows starting with user12: $expected"
out=$("$kxhost" "seekprefix kxe_member email user12; next kxe_member email $((expected - 1))" 2>&1)
[ $? -eq 0 ] || problem "the prefix seek failed: $out"
actual=$(grep -o '^[0-9]*|[^|]*' <<<"$out" | cut -d'|' -f2 | grep -ci '^user12')
[ "$actual" = "$expected" ] || problem "the prefix seek should read the $expected rows psql finds, not $actual: $out"
first=$(sed -n 3p <<<"$out" | cut -d'|' -f2)
[ "$first" = "$(q "SELECT email FROM kxe_member WHERE email LIKE 'user12%' ORDER BY email LIMIT 1")" ] ||
  problem "the prefix seek should find the first row psql finds: $first"
out=$("$kxhost" "seek kxe_member email user7@EXAMPLE.ORG" 2>&1)
[ "$(sed -n 3p <<<"$out")" = "7|User7@Example.org" ] || problem "the exact seek ignores case: $out"

# ---- Commit and rollback with no transaction.
for op in commit rollback; do
  out=$("$kxhost" "$op" 2>&1)
  status=$?
  [ $status -eq 1 ] || problem "$op without a transaction should fail (status $status): $out"
  [[ "$out" == *"error 9: No transaction is open on the connection."* ]] || problem "$op should say no transaction is open: $out"
done
out=$("$kxhost" "begin; commit; rollback" 2>&1)
[ $? -eq 0 ] || problem "a rollback after a commit ends nothing and succeeds: $out"

psql -X -q -c "DROP TABLE IF EXISTS kxe_rows, kxe_dates, kxe_member" >/dev/null 2>&1
exit $fail

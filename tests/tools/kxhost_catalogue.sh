#!/usr/bin/env bash
# kxhost over what the catalogue describes, each case checked with psql on the same server: columns
# whose names are quoted names ("x" beside x, "" and a.b) read, browsed, sought and written as their
# own columns; columns that differ only in case written under the server's names; a numeric
# declared without precision read and written exactly, and a value beyond 38 digits refused with
# the value named; time(3) keeping its milliseconds both ways; a materialized view read like a view
# and its writes refused by the server; a relation that is no table refused with its kind named.
#
#   kxhost_catalogue.sh KXHOST
#
# Needs the server of scripts/pg-sandbox.sh: without it the test fails when CI is set, else it is
# skipped (exit 77).
set -uo pipefail
kxhost=$1

. "$(dirname "$0")/kxhost_test_lib.sh"
q() { psql -X -q -At -F'|' -P null='<null>' -v ON_ERROR_STOP=1 -c "$1"; }
# The rows kxhost reads along an item, without the operations' echo, the header and the end line.
rows() { "$kxhost" --null '<null>' "first $1 $2; next $1 $2 100" 2>&1 | grep -v -e '^> ' -e '^(end of file)$' | grep -v -x -F -e "$3"; }
# Runs kxhost; the output in $out, the status in $status.
run() {
  out=$("$kxhost" --null '<null>' "$@" 2>&1)
  status=$?
}

psql -X -q -v ON_ERROR_STOP=1 >/dev/null <<'SQL' || { echo "the tables could not be made"; exit 1; }
SET client_min_messages = warning;
DROP MATERIALIZED VIEW IF EXISTS kxc_mv;
DROP TABLE IF EXISTS kxc_names, kxc_case, kxc_num, kxc_wide, kxc_time, kxc_empty;
DROP SEQUENCE IF EXISTS kxc_seq;
DROP TYPE IF EXISTS kxc_pair;
CREATE TABLE kxc_names (id serial PRIMARY KEY, x text, """x""" text, """""" text, "a.b" text, a text);
INSERT INTO kxc_names (x, """x""", """""", "a.b", a) VALUES ('x1', 'q1', 'e1', 'd1', 'a1'), ('x2', 'q2', 'e2', 'd2', 'a2');
CREATE TABLE kxc_case (id serial PRIMARY KEY, "Ab" int, "aB" int, ab int);
INSERT INTO kxc_case ("Ab", "aB", ab) VALUES (1, 2, 3);
CREATE TABLE kxc_num (id serial PRIMARY KEY, n numeric);
INSERT INTO kxc_num (n) VALUES (123456789012345678901234567890.12345678), (0.00000000015), (12.30), (NULL), (-5),
  (-99999999999999999999999999999999999999), (0.00000000000000000000000000000000000001), (0), (-0.50);
CREATE TABLE kxc_wide (id int PRIMARY KEY, n numeric);
INSERT INTO kxc_wide VALUES (1, 1), (2, 1e38), (3, 2);
CREATE TABLE kxc_time (id serial PRIMARY KEY, wake time(3), plain time, zoned timetz(3));
INSERT INTO kxc_time (wake, plain, zoned) VALUES ('12:34:56.789', '12:34:56.789', '12:34:56.789+00'),
  ('00:00:00.005', '00:00:00.005', '00:00:00.005+00'), ('23:59:59.999', NULL, NULL);
CREATE MATERIALIZED VIEW kxc_mv AS SELECT id, x FROM kxc_names;
CREATE SEQUENCE kxc_seq;
CREATE TYPE kxc_pair AS (a int, b int);
CREATE TABLE kxc_empty ();
SQL

# ---- Names that are quoted names, read and written as their own columns.
header='id|x|"x"|""|a.b|a'
[ "$(rows kxc_names id "$header")" = "$(q 'SELECT * FROM kxc_names ORDER BY id')" ] ||
  problem "kxc_names reads $(rows kxc_names id "$header")"
# Browsed and sought along each of them.
for item in "'\"x\"' q" "'\"\"' e" "a.b d"; do
  set -- $item
  [ "$(rows kxc_names "$1" "$header" | head -1 | cut -d'|' -f1)" = 1 ] || problem "browse along $1"
  run "seek kxc_names $1 ${2}2"
  [ "$(echo "$out" | sed -n 3p)" = "$(q 'SELECT * FROM kxc_names WHERE id = 2')" ] || problem "seek kxc_names $1 ${2}2: $out"
done
run "seek kxc_names id 1; modify kxc_names '\"x\"=changed' '\"\"=e9' a.b=d9" \
    "add kxc_names x=x3 '\"x\"=q3' '\"\"=e3' a.b=d3 a=a3"
[ "$status" -eq 0 ] || problem "the writes of kxc_names failed: $out"
[ "$(q 'SELECT * FROM kxc_names ORDER BY id')" = "1|x1|changed|e9|d9|a1
2|x2|q2|e2|d2|a2
3|x3|q3|e3|d3|a3" ] || problem "kxc_names holds $(q 'SELECT * FROM kxc_names ORDER BY id')"
run "seek kxc_names '\"\"' e3; delete kxc_names"
[ "$status" -eq 0 ] && [ "$(q 'SELECT count(*) FROM kxc_names WHERE id = 3')" = 0 ] || problem "delete by \"\": $out"

# ---- Columns that differ only in case: the items have names of their own, the server's columns
# are written.
run "describe kxc_case"
[ "$(echo "$out" | grep -c '|int4|')" = 3 ] || problem "kxc_case is described as $out"
run "add kxc_case Ab=10 aB2=20 ab3=30" "modify kxc_case aB2=21"
[ "$status" -eq 0 ] || problem "the writes of kxc_case failed: $out"
[ "$(echo "$out" | tail -1)" = "2|10|21|30" ] || problem "the row read back is $(echo "$out" | tail -1)"
[ "$(q 'SELECT id, "Ab", "aB", ab FROM kxc_case ORDER BY id')" = "1|1|2|3
2|10|21|30" ] || problem "kxc_case holds $(q 'SELECT id, "Ab", "aB", ab FROM kxc_case ORDER BY id')"

# ---- numeric without precision: exact both ways.
[ "$(rows kxc_num id id\|n)" = "$(q 'SELECT id, n FROM kxc_num ORDER BY id')" ] ||
  { problem "kxc_num reads otherwise than psql prints:"; diff <(q 'SELECT id, n FROM kxc_num ORDER BY id') <(rows kxc_num id id\|n); }
run "add kxc_num n=-12345678901234567890.123456789012345678" "add kxc_num n=1.10" "seek kxc_num n 12.3" \
    "modify kxc_num n=12.345"
[ "$status" -eq 0 ] || problem "the writes of kxc_num failed: $out"
[ "$(q "SELECT string_agg(n::text, ',' ORDER BY id) FROM kxc_num WHERE id IN (3, 10, 11)")" = \
  "12.345,-12345678901234567890.123456789012345678,1.10" ] ||
  problem "kxc_num holds $(q "SELECT string_agg(n::text, ',' ORDER BY id) FROM kxc_num WHERE id IN (3, 10, 11)")"
# 39 digits do not fit the host's decimal: the read fails naming the value, nothing rounded.
run "first kxc_wide id; next kxc_wide id 2"
[ "$status" -eq 1 ] && [[ "$out" == *"100000000000000000000000000000000000000"* ]] && [[ "$out" != *"|1e"* ]] ||
  problem "a numeric of 39 digits should fail its read naming the value (status $status): $out"

# ---- time(3): the milliseconds both ways.
[ "$(rows kxc_time id id\|wake\|plain\|zoned | cut -d'|' -f1-3)" = "$(q 'SELECT id, wake, plain FROM kxc_time ORDER BY id')" ] ||
  problem "kxc_time reads $(rows kxc_time id id\|wake\|plain\|zoned)"
run "seek kxc_time wake 00:00:00.005" "modify kxc_time wake=23:59:59.998 plain=00:00:00.001" \
    "add kxc_time wake=00:00:00.009"
[ "$status" -eq 0 ] || problem "the writes of kxc_time failed: $out"
[ "$(q "SELECT string_agg(wake || '/' || coalesce(plain::text, '-'), ',' ORDER BY id) FROM kxc_time")" = \
  "12:34:56.789/12:34:56.789,23:59:59.998/00:00:00.001,23:59:59.999/-,00:00:00.009/-" ] ||
  problem "kxc_time holds $(q "SELECT string_agg(wake || '/' || coalesce(plain::text, '-'), ',' ORDER BY id) FROM kxc_time")"
run "seek kxc_time wake 23:59:59.999"
[ "$(echo "$out" | sed -n 3p | cut -d'|' -f1)" = 3 ] || problem "seek kxc_time wake 23:59:59.999: $out"

# ---- A materialized view reads like a view; the server refuses its writes, nothing changes.
[ "$(rows kxc_mv id id\|x)" = "$(q 'SELECT id, x FROM kxc_mv ORDER BY id')" ] || problem "kxc_mv reads $(rows kxc_mv id id\|x)"
run "count kxc_mv"
[ "$(echo "$out" | tail -1)" = "$(q 'SELECT count(*) FROM kxc_mv')" ] || problem "count kxc_mv: $out"
for write in "first kxc_mv id; modify kxc_mv x=no" "add kxc_mv x=no" "first kxc_mv id; delete kxc_mv"; do
  run "$write"
  [ "$status" -eq 1 ] && [[ "$out" == *"cannot change materialized view"* ]] ||
    problem "$write should be refused (status $status): $out"
done
[ "$(q "SELECT string_agg(id || x, ',' ORDER BY id) FROM kxc_mv")" = "1x1,2x2" ] || problem "kxc_mv changed"

# ---- Relations that exist but are no table: the error says what they are.
for case in "kxc_seq|error 85|kind S" "kxc_names_pkey|error 85|kind i" "kxc_pair|error 85|kind c" \
            "kxc_empty|error 1:|has no item" "kxc_no_such_table|error 30|does not exist"; do
  IFS='|' read -r name code why <<<"$case"
  run "count $name"
  [ "$status" -eq 1 ] && [[ "$out" == *"$code"* && "$out" == *"$name"* && "$out" == *"$why"* ]] ||
    problem "count $name should fail with $code naming $why (status $status): $out"
done

psql -X -q -c "DROP MATERIALIZED VIEW kxc_mv; DROP TABLE kxc_names, kxc_case, kxc_num, kxc_wide, kxc_time, kxc_empty;
  DROP SEQUENCE kxc_seq; DROP TYPE kxc_pair" >/dev/null
[ "$fail" -eq 0 ] || exit 1
echo "kxhost read and wrote every column as the catalogue names and types it"

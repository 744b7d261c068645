#!/usr/bin/env bash
# kxhost's values on a script line of about a megabyte, too large for a case of tests/kx (whose
# cases hold every other value kxhost writes and reads, tests/kx/values): a text with quotes,
# backslashes and characters of two, three and four bytes, and bytes of every value, added, read
# and modified (the bytes to others of the same length) as psql prints them.
#
#   kxhost_values.sh KXHOST
#
# Needs the server of scripts/pg-sandbox.sh: without it the test fails when CI is set, else it is
# skipped (exit 77).
set -uo pipefail
kxhost=$1

. "$(dirname "$0")/kxhost_test_lib.sh"

failures=0
fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}

psql -X -q -v ON_ERROR_STOP=1 >/dev/null 2>&1 <<'SQL' || { echo "the test table could not be made"; exit 1; }
DROP TABLE IF EXISTS kx_values;
CREATE TABLE kx_values (id serial PRIMARY KEY, b boolean, i2 smallint, i4 integer, i8 bigint, r4 real,
  r8 double precision, n numeric(38,10), m numeric(12,2), d date, t time(2), ts timestamp(3), v varchar(20),
  tx text, by bytea);
SQL
columns="id,b,i2,i4,i8,r4,r8,n,m,d,t,ts,v,tx,by"

big_dir=$(mktemp -d)
python3 - "$big_dir" <<'PY'
import sys
d = sys.argv[1]
text = ("a'b\\c \u00e9\u20ac\U0001F600 " * 40000)[:400000]
raw = bytes(range(256)) * 1024
open(d + "/text", "w", encoding="utf-8").write(text)
open(d + "/add.kx", "w", encoding="utf-8").write(
    "add kx_values tx='" + text.replace("'", "''") + "' by=\\x" + raw.hex() + "\n")
open(d + "/modify.hex", "w").write((b"\xff" + raw[1:]).hex())
PY
out=$("$kxhost" -f "$big_dir/add.kx" 2>&1 >/dev/null)
[ $? -eq 0 ] || fail "the addition of large values failed: $out"
id=$(psql -X -A -t -c "SELECT max(id) FROM kx_values")
[ "$(psql -X -A -t -c "SELECT md5(tx) FROM kx_values WHERE id = $id")" = "$(md5sum < "$big_dir/text" | cut -d' ' -f1)" ] ||
  fail "the large text stored is not the text written"
expected=$(psql -X -A -t -F'|' -P null='<null>' -c "SELECT $columns FROM kx_values WHERE id = $id")
actual=$("$kxhost" --null '<null>' "seek kx_values id $id" 2>&1 | sed -n 3p)
[ "$expected" = "$actual" ] || fail "kxhost reads other large values than psql prints"
{ echo "seek kx_values id $id"; echo "modify kx_values by=\\x$(cat "$big_dir/modify.hex")"; } > "$big_dir/modify.kx"
out=$("$kxhost" -f "$big_dir/modify.kx" 2>&1 >/dev/null)
[ $? -eq 0 ] || fail "the modification of large bytes failed: $out"
[ "$(psql -X -A -t -c "SELECT get_byte(by, 0) || ' ' || length(by) FROM kx_values WHERE id = $id")" = "255 262144" ] ||
  fail "bytes modified to others of the same length were not stored"
rm -rf "$big_dir"

psql -X -q -c "DROP TABLE kx_values" >/dev/null 2>&1
if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "kxhost wrote and read a line of a megabyte as psql prints it"

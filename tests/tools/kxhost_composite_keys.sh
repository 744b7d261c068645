#!/usr/bin/env bash
# kxhost over a composite key with text parts, checked in the server's statement log (the cases of
# tests/kx/keys hold every answer of such keys): a text longer than a key's value carries is refused
# before anything is sought on the server for what was cut off.
#
#   kxhost_composite_keys.sh KXHOST
#
# Needs the server of scripts/pg-sandbox.sh and its statement log (KX_PG_STATEMENT_LOG): without
# them the test fails when CI is set, else it is skipped (exit 77).
set -uo pipefail
kxhost=$1

. "$(dirname "$0")/kxhost_test_lib.sh"
if [ ! -f "${KX_PG_STATEMENT_LOG:-}" ]; then
  echo "no statement log of the test server (KX_PG_STATEMENT_LOG)"
  if [ -n "${CI:-}" ]; then exit 1; fi
  exit 77
fi

psql -X -q -v ON_ERROR_STOP=1 >/dev/null <<'SQL' || { echo "the table could not be made"; exit 1; }
SET client_min_messages = warning;
DROP TABLE IF EXISTS kxk_cut;
CREATE TABLE kxk_cut (a text, b int, c text, v int, PRIMARY KEY (a, b, c));
INSERT INTO kxk_cut VALUES (repeat('M', 256), 1, 'end', 98);
SQL

long=$(printf 'M%.0s' {1..256})
logged=$(wc -l <"$KX_PG_STATEMENT_LOG")
out=$("$kxhost" "seek kxk_cut kxk_cut_pkey $long 1 end" 2>&1)
status=$?
# (Here-strings: under pipefail, grep -q leaving a pipe early would fail the writer before it.)
[ "$status" -ne 0 ] && grep -q 'kxk_cut_pkey' <<<"$out" && grep -q 'part a' <<<"$out" ||
  problem "a text longer than the key carries should be refused naming the key and the part (status $status): $out"
# Nothing was sought on the server for the cut text.
grep -q "MMMM" <<<"$(tail -n +$((logged + 1)) "$KX_PG_STATEMENT_LOG")" && problem "a cut text was sought on the server"

psql -X -q -c "DROP TABLE kxk_cut" >/dev/null 2>&1
[ "$fail" -eq 0 ] || exit 1
echo "kxhost refused a cut text before the server saw it"

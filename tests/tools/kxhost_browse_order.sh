#!/usr/bin/env bash
# kxhost browsing a view (no key the server knows, a text column its ORDER BY leaves out) after a
# write rolled back: a modify of that text (the record still holds the text written, which the row
# no longer has), a delete of the row, a modify of the browse item's value; the browse goes on after
# the row in the server's order, not back onto it; with every block size. Checked with psql's
# ORDER BY.
#
#   kxhost_browse_order.sh KXHOST
#
# Needs the server of scripts/pg-sandbox.sh: without it the test fails when CI is set, else it is
# skipped (exit 77).
set -uo pipefail
kxhost=$1

. "$(dirname "$0")/kxhost_test_lib.sh"
q() { psql -X -q -At -F'|' -v ON_ERROR_STOP=1 -c "$1"; }

psql -X -q -v ON_ERROR_STOP=1 >/dev/null <<'SQL' || { echo "the tables could not be made"; exit 1; }
SET client_min_messages = warning;
DROP TABLE IF EXISTS kxo_base CASCADE;
CREATE TABLE kxo_base (id int PRIMARY KEY, name text, qty int);
INSERT INTO kxo_base SELECT 3 * g, 'n' || g, g % 9 FROM generate_series(1, 30) g;
CREATE VIEW kxo_view AS SELECT id, name, qty FROM kxo_base;
SQL

for option in "" "KX Cache Size=1" "KX Cache Size=7" "KX Cache Size=0"; do
  args=()
  [ -n "$option" ] && args=(--option "$option")
  # The rows after the first one, and the first one's name, as the server has them.
  want=$(q "SELECT id || '|' || name || '|' || qty FROM kxo_view ORDER BY id OFFSET 1 LIMIT 3")
  got=$("$kxhost" "${args[@]}" "first kxo_view id; begin; modify kxo_view name=''; rollback; next kxo_view id 3" 2>&1 |
    sed -n '/^> next/,$p' | grep -v -e '^> ' -e '^id|name|qty$')
  [ "$got" = "$want" ] || { problem "view, modify rolled back, next (${option:-default blocks})"; diff <(echo "$want") <(echo "$got"); }
  [ "$(q "SELECT name FROM kxo_base WHERE id = 3")" = "n1" ] || problem "the rollback left the row changed"
done

# The row a write inside a transaction deleted, or moved away from the browse item's value, given
# back by a rollback: the browse stood on it and goes on with the row after it (before it going
# back), not with the row again. And a row whose other values a modify changed, read again past the
# end, the modify rolled back: going back from the end reads the rows before it. Each case: the
# operations, then the server's rows the last one reads.
cases=(
  "first kxo_view id; begin; delete kxo_view; rollback; next kxo_view id 3"
  "SELECT id || '|' || name || '|' || qty FROM kxo_view ORDER BY id OFFSET 1 LIMIT 3"
  "begin; first kxo_view name; delete kxo_view; rollback; next kxo_view name 3"
  "SELECT id || '|' || name || '|' || qty FROM kxo_view ORDER BY name, id OFFSET 1 LIMIT 3"
  "begin; first kxo_view name; modify kxo_view name='zz'; rollback; next kxo_view name 3"
  "SELECT id || '|' || name || '|' || qty FROM kxo_view ORDER BY name, id OFFSET 1 LIMIT 3"
  "first kxo_view id; next kxo_view id 5; begin; previous kxo_view id 2; delete kxo_view; rollback; previous kxo_view id 3"
  "SELECT id || '|' || name || '|' || qty FROM kxo_view ORDER BY id DESC OFFSET 27 LIMIT 3"
  "begin; last kxo_view id; modify kxo_view name=''; previous kxo_view id 2; next kxo_view id 3; rollback; previous kxo_view id 3"
  "SELECT id || '|' || name || '|' || qty FROM kxo_view ORDER BY id DESC OFFSET 1 LIMIT 3"
)
for option in "" "KX Cache Size=1" "KX Cache Size=7" "KX Cache Size=0"; do
  args=()
  [ -n "$option" ] && args=(--option "$option")
  for ((i = 0; i < ${#cases[@]}; i += 2)); do
    want=$(q "${cases[i + 1]}")
    # The rows of the last operation alone.
    got=$("$kxhost" "${args[@]}" "${cases[i]}" 2>&1 | awk '/^> /{n=0; delete r; next} !/^id\|name\|qty$/{r[n++]=$0} END{for(k=0;k<n;k++) print r[k]}')
    [ "$got" = "$want" ] || { problem "${cases[i]} (${option:-default blocks})"; diff <(echo "$want") <(echo "$got"); }
  done
  [ "$(q "SELECT count(*) FROM kxo_base WHERE name = 'n' || id / 3")" = "30" ] ||
    problem "a rollback left a row changed"
done

psql -X -q -c "DROP TABLE IF EXISTS kxo_base CASCADE" >/dev/null 2>&1
exit $fail

#!/usr/bin/env bash
# kxhost over a table whose child table holds keys of the parent's own rows (a primary key is
# unique among each table's own rows alone): read through the parent, every row comes once both
# ways, by the key and by another item, whatever the block size (a block may end between the two
# rows of a key); a seek and a saved position stand on the row they found; a write of a key two
# rows hold changes neither and says so. Checked with psql's ORDER BY (the rows of one key in the
# order of their tables).
#
#   kxhost_inherited_keys.sh KXHOST
#
# Needs the server of scripts/pg-sandbox.sh: without it the test fails when CI is set, else it is
# skipped (exit 77).
set -uo pipefail
kxhost=$1

. "$(dirname "$0")/kxhost_test_lib.sh"
q() { psql -X -q -At -F'|' -v ON_ERROR_STOP=1 -c "$1"; }

psql -X -q -v ON_ERROR_STOP=1 >/dev/null <<'SQL' || { echo "the tables could not be made"; exit 1; }
SET client_min_messages = warning;
DROP TABLE IF EXISTS kxi_parent CASCADE;
CREATE TABLE kxi_parent (id int PRIMARY KEY, v varchar(10), w int);
CREATE INDEX kxi_parent_w ON kxi_parent (w);
CREATE TABLE kxi_child (x text) INHERITS (kxi_parent);
INSERT INTO kxi_parent SELECT g, 'p' || g, g % 3 FROM generate_series(1, 8) g;
-- Key 5 twice with other values; key 7 twice with the same ones (the rows differ in their table alone).
INSERT INTO kxi_child VALUES (5, 'c5', 2, 'child'), (7, 'p7', 1, 'child');
SQL

cols="id || '|' || v || '|' || w"
# The rows in the browse's order, from psql.
by_id=$(q "SELECT $cols FROM kxi_parent ORDER BY id, tableoid")
by_id_back=$(q "SELECT $cols FROM kxi_parent ORDER BY id DESC, tableoid DESC")
by_w=$(q "SELECT $cols FROM kxi_parent ORDER BY w, id, tableoid")
by_w_back=$(q "SELECT $cols FROM kxi_parent ORDER BY w DESC, id DESC, tableoid DESC")
[ "$(echo "$by_id" | grep -c '^5|')" = 2 ] && [ "$(echo "$by_id" | wc -l)" = 10 ] ||
  problem "the child's rows are not read through the parent"
# psql's rows n to m of an order, and the same backwards.
rows() { echo "$1" | awk -v n="$2" -v m="$3" 'NR >= n && NR <= m'; }
# Each case: the operations, then the rows the last one reads.
cases=(
  "first kxi_parent id; next kxi_parent id 20" "$(echo "$by_id" | sed 1d)"
  "last kxi_parent id; previous kxi_parent id 20" "$(echo "$by_id_back" | sed 1d)"
  "first kxi_parent w; next kxi_parent w 20" "$(echo "$by_w" | sed 1d)"
  "last kxi_parent w; previous kxi_parent w 20" "$(echo "$by_w_back" | sed 1d)"
  # Through a key's rows and back.
  "first kxi_parent id; next kxi_parent id 5; previous kxi_parent id 3" "$(rows "$by_id" 3 5 | tac)"
  # A seek finds the key's first row, a read on its second.
  "seek kxi_parent id 5; next kxi_parent id" "$(echo "$by_id" | grep -A1 -m1 '^5|' | sed 1d)"
  # A position saved on the second row of a key goes on from it, both ways (the rows of key 7
  # are the 8th and 9th).
  "seek kxi_parent id 5; next kxi_parent id; savepos kxi_parent id p; next kxi_parent id 2; returnpos kxi_parent p; next kxi_parent id"
  "$(echo "$by_id" | grep -A1 '^5|c5|' | sed 1d)"
  "seek kxi_parent id 7; next kxi_parent id; savepos kxi_parent id p; first kxi_parent w; returnpos kxi_parent p; previous kxi_parent id 2"
  "$(rows "$by_id" 7 8 | tac)"
)
for option in "" "KX Cache Size=1" "KX Cache Size=2" "KX Cache Size=0"; do
  args=()
  [ -n "$option" ] && args=(--option "$option")
  for ((i = 0; i < ${#cases[@]}; i += 2)); do
    # The rows of the last operation alone.
    got=$("$kxhost" "${args[@]}" "${cases[i]}" 2>&1 | awk '/^> /{n=0; delete r; next} !/^id\|v\|w$/ && !/^\(/{r[n++]=$0} END{for(k=0;k<n;k++) print r[k]}')
    [ "$got" = "${cases[i + 1]}" ] || { problem "${cases[i]} (${option:-default blocks})"; diff <(echo "${cases[i + 1]}") <(echo "$got"); }
  done
done

# A write of a key that two rows hold would change both: it is refused and changes nothing.
before=$(q "SELECT tableoid::regclass || '|' || $cols FROM kxi_parent ORDER BY 1")
out=$("$kxhost" "seek kxi_parent id 5; !modify kxi_parent w=9; seek kxi_parent id 7; !delete kxi_parent" 2>&1)
[ "$(echo "$out" | grep -c 'error 84: ')" = 2 ] || { problem "writes of a shared key not refused"; echo "$out" | tail -6; }
[ "$(q "SELECT tableoid::regclass || '|' || $cols FROM kxi_parent ORDER BY 1")" = "$before" ] || problem "a refused write changed rows"

psql -X -q -c "DROP TABLE IF EXISTS kxi_parent CASCADE" >/dev/null 2>&1
exit $fail

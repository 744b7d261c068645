#!/usr/bin/env bash
# kxhost writing rows of a table without a unique key after another session stored them anew
# (VACUUM FULL, CLUSTER) between the read and the write: the row is where nobody changed it, and the
# modify or delete reaches it, and it alone, also after a transaction rolled back over it; twins
# that one statement added (alike in table, version and values) cannot be told apart once moved,
# and the write is refused (error 13) without changing either; a row another session changed is
# refused as before; a browse among twins whose own twin a write took away reads on from its place
# once the table is stored anew. Checked with psql, with the driver's blocks and with blocks of one
# row.
#
#   kxhost_moved_rows.sh KXHOST
#
# Needs the server of scripts/pg-sandbox.sh: without it the test fails when CI is set, else it is
# skipped (exit 77).
set -uo pipefail
kxhost=$1

. "$(dirname "$0")/kxhost_test_lib.sh"
q() { psql -X -q -At -F'|' -v ON_ERROR_STOP=1 -c "$1"; }

# The rows: a of 1 to 30 and a twin of a 20 (one statement added them all: the twins are alike in
# table, version and values); the first ten deleted, so that a move moves every row left.
setup() {
  psql -X -q -v ON_ERROR_STOP=1 >/dev/null <<'SQL' || { echo "the table could not be made"; exit 1; }
SET client_min_messages = warning;
DROP TABLE IF EXISTS kxm_rows;
CREATE TABLE kxm_rows (a int, b varchar(12), c text);
CREATE INDEX kxm_rows_b ON kxm_rows (b);
INSERT INTO kxm_rows SELECT g, 'w' || g, 'c' || g FROM generate_series(1, 30) g UNION ALL SELECT 20, 'w20', 'c20';
DELETE FROM kxm_rows WHERE a <= 10;
SQL
}
# What kxhost printed for the script (errors too), and its exit status.
run() {
  out=$("$kxhost" "${args[@]}" "$1" 2>&1)
  status=$?
}
# The table's rows as psql has them, in a stable order.
rows() { q "SELECT a || '|' || b || '|' || c FROM kxm_rows ORDER BY a, b, c"; }

for option in "" "KX Cache Size=1"; do
  args=()
  [ -n "$option" ] && args=(--option "$option")
  for move in "VACUUM FULL kxm_rows" "CLUSTER kxm_rows USING kxm_rows_b"; do
    what="$move, ${option:-default blocks}"

    # A modify of a moved row reaches it alone; the next row, moved again, is deleted.
    setup
    want=$(rows | sed -e 's/^11|w11|c11$/11|changed|c11/' -e '/^12|w12|c12$/d')
    run "first kxm_rows a; sql $move; modify kxm_rows b='changed'; next kxm_rows a; sql $move; delete kxm_rows"
    [ $status = 0 ] || { problem "modify and delete of moved rows ($what)"; echo "$out" | tail -5; }
    got=$(rows)
    [ "$got" = "$want" ] || { problem "the rows after writes of moved rows ($what)"; diff <(echo "$want") <(echo "$got"); }

    # A transaction over the moved row rolled back: the row is the one read, and written after.
    setup
    want=$(rows | sed -e 's/^11|w11|c11$/11|after|c11/')
    run "first kxm_rows a; sql $move; begin; modify kxm_rows b='inside'; rollback; modify kxm_rows b='after'"
    [ $status = 0 ] || { problem "modify after a rollback over a moved row ($what)"; echo "$out" | tail -5; }
    got=$(rows)
    [ "$got" = "$want" ] || { problem "the rows after a rollback over a moved row ($what)"; diff <(echo "$want") <(echo "$got"); }

    # Twins of one statement, moved: the write cannot tell which one it read, and changes neither.
    # (Two rows deleted before them make the second move move them again, each off both places.)
    setup
    want=$(rows | sed -e '/^1[23]|w1[23]|c1[23]$/d')
    run "seek kxm_rows a 20; sql $move; !modify kxm_rows b='one'; seek kxm_rows a 20; sql DELETE FROM kxm_rows WHERE a IN (12, 13); sql $move; !delete kxm_rows"
    [ $status = 0 ] || { problem "writes of moved twins ($what)"; echo "$out" | tail -5; }
    [ "$(echo "$out" | grep -c 'error 13: ')" = 2 ] || { problem "writes of moved twins not refused with error 13 ($what)"; echo "$out" | tail -8; }
    got=$(rows)
    [ "$got" = "$want" ] || { problem "the twins after refused writes ($what)"; diff <(echo "$want") <(echo "$got"); }

    # A row another session changed, then moved, is not the row read.
    setup
    want=$(rows | sed -e 's/^11|w11|c11$/11|w11|other/')
    run "first kxm_rows a; sql UPDATE kxm_rows SET c = 'other' WHERE a = 11; sql $move; !modify kxm_rows b='mine'"
    [ $status = 0 ] && echo "$out" | grep -q 'error 13: ' ||
      { problem "modify of a row changed by another session ($what)"; echo "$out" | tail -5; }
    got=$(rows)
    [ "$got" = "$want" ] || { problem "the rows after a refused modify ($what)"; diff <(echo "$want") <(echo "$got"); }
  done
done

# Twins of one statement read to the end and back, the browse's own twin written away, then the
# table stored anew: a twin moved to where the one written was is not taken for it come back; the
# browse reads on from its place among the twins, each of those after it once.
psql -X -q -v ON_ERROR_STOP=1 >/dev/null <<'SQL' || { echo "the table could not be made"; exit 1; }
SET client_min_messages = warning;
DROP TABLE IF EXISTS kxm_twins;
CREATE TABLE kxm_twins (a int, b varchar(12), c text);
INSERT INTO kxm_twins SELECT CASE WHEN g % 9 < 2 THEN NULL ELSE g / 2 % 15 END, CASE WHEN g % 9 < 2 THEN NULL
  ELSE 'w' || (g / 2 * 7 + 220) % 6 END, CASE WHEN g % 9 < 2 THEN NULL ELSE 'c' || g / 2 % 4 END
  FROM generate_series(1, 92) g;
SQL
# The next that meets the end stands on the last twin (NULL in every column, ordered last); back from
# it 9 more, and the twin written away is the 12th from the end: the twins after its place remain.
want=$(q "SELECT count(*) - 12 FROM kxm_twins WHERE a IS NULL")
for option in "" "KX Cache Size=1000"; do
  args=()
  [ -n "$option" ] && args=(--option "$option")
  got=$("$kxhost" "${args[@]}" --null '<NULL>' "seek kxm_twins a 4; next kxm_twins a 181; previous kxm_twins a 9; modify kxm_twins a=27; sql VACUUM FULL kxm_twins; next kxm_twins a 30" 2>&1 |
    sed -n '/^> next kxm_twins a 30/,$p' | grep -c '^<NULL>|<NULL>|<NULL>$')
  [ "$got" = "$want" ] || problem "twins read on after their table was stored anew (${option:-default blocks}): $got rows, not $want"
done

psql -X -q -c "DROP TABLE IF EXISTS kxm_rows, kxm_twins" >/dev/null 2>&1
exit $fail

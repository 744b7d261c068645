#!/usr/bin/env bash
# kxhost over rows the host cannot tell apart: a key of a date-time to the microsecond and an
# integer, two rows whose date-times lie in one millisecond (the host holds milliseconds) and whose
# other values are alike. A position saved on the one, then the browse on the other and out past
# the start; the browse reads on from its own row, and the position goes on from its own: each row
# is read once, in the server's order; with every block size. Checked with psql's ORDER BY.
#
#   kxhost_alike_rows.sh KXHOST
#
# Needs the server of scripts/pg-sandbox.sh: without it the test fails when CI is set, else it is
# skipped (exit 77).
set -uo pipefail
kxhost=$1

. "$(dirname "$0")/kxhost_test_lib.sh"
q() { psql -X -q -At -F'|' -v ON_ERROR_STOP=1 -c "$1"; }

psql -X -q -v ON_ERROR_STOP=1 >/dev/null <<'SQL' || { echo "the tables could not be made"; exit 1; }
SET client_min_messages = warning;
DROP TABLE IF EXISTS kxa_short, kxa_memo;
-- The first two rows are alike to the host; so are the next two of each table but for v.
CREATE TABLE kxa_short (ts timestamp(6), n int, v varchar(10), PRIMARY KEY (ts, n));
INSERT INTO kxa_short VALUES ('2024-03-01 10:00:00.025', 4, 'x'), ('2024-03-01 10:00:00.02566', 4, 'x'),
  ('2024-03-01 10:00:00.031426', 0, 'y'), ('2024-03-01 10:00:00.031913', 0, 'z'), ('2024-03-01 10:00:00.04', 0, 'z');
-- A text without a length is a memo, which the host's record holds apart.
CREATE TABLE kxa_memo (ts timestamp(6), n int, v text, PRIMARY KEY (ts, n));
INSERT INTO kxa_memo VALUES ('2024-03-01 10:00:00.025', 4, ''), ('2024-03-01 10:00:00.02566', 4, 'b'),
  ('2024-03-01 10:00:00.031426', 0, 'c'), ('2024-03-01 10:00:00.04', 0, 'd');
SQL

# A row as kxhost prints it: the date-time to the millisecond, without the fraction's trailing zeros.
row="regexp_replace(to_char(date_trunc('milliseconds', ts), 'YYYY-MM-DD HH24:MI:SS.MS'), '\.?0+\$', '') || '|' || n || '|' || v"
# Each case: the operations, then the server's rows the last one reads. The memo table's second row
# is written to hold the first one's text before the browse comes back to it.
cases=(
  "first kxa_short v; next kxa_short v; savepos kxa_short v p0; first kxa_short v; previous kxa_short v; next kxa_short v 3"
  "SELECT $row FROM kxa_short ORDER BY v, ts, n OFFSET 1 LIMIT 3"
  "first kxa_short v; next kxa_short v; savepos kxa_short v p0; first kxa_short v; previous kxa_short v; next kxa_short v 3; returnpos kxa_short p0; next kxa_short v 3"
  "SELECT $row FROM kxa_short ORDER BY v, ts, n OFFSET 2 LIMIT 3"
  "last kxa_short v; previous kxa_short v 2; savepos kxa_short v p0; last kxa_short v; next kxa_short v; previous kxa_short v 3"
  "SELECT $row FROM kxa_short ORDER BY v DESC, ts DESC, n DESC OFFSET 1 LIMIT 3"
  "first kxa_memo v; next kxa_memo v; savepos kxa_memo v p0; next kxa_memo v; returnpos kxa_memo p0; modify kxa_memo v=''; first kxa_memo v; previous kxa_memo v; next kxa_memo v 3"
  "SELECT $row FROM kxa_memo ORDER BY v, ts, n OFFSET 1 LIMIT 3"
)
for option in "" "KX Cache Size=1" "KX Cache Size=2" "KX Cache Size=0"; do
  args=()
  [ -n "$option" ] && args=(--option "$option")
  psql -X -q -c "UPDATE kxa_memo SET v = 'b' WHERE ts = '2024-03-01 10:00:00.02566'" >/dev/null
  for ((i = 0; i < ${#cases[@]}; i += 2)); do
    # The rows of the last operation alone.
    got=$("$kxhost" "${args[@]}" "${cases[i]}" 2>&1 | awk '/^> /{n=0; delete r; next} !/^ts\|n\|v$/{r[n++]=$0} END{for(k=0;k<n;k++) print r[k]}')
    want=$(q "${cases[i + 1]}")
    [ "$got" = "$want" ] || { problem "${cases[i]} (${option:-default blocks})"; diff <(echo "$want") <(echo "$got"); }
  done
done
[ "$(q "SELECT count(*) FROM kxa_memo WHERE v = ''")" = "2" ] || problem "the modify did not reach its row"

psql -X -q -c "DROP TABLE IF EXISTS kxa_short, kxa_memo" >/dev/null 2>&1
exit $fail

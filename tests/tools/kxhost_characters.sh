#!/usr/bin/env bash
# kxhost over every character a text column holds: char(n) and varchar(n) values with characters
# of every plane (beyond U+FFFF too) read, added, modified, sought and browsed whole, compared with
# psql; a value longer than its column refused as psql's INSERT refuses it (22001, or before it is
# sent where the item's room would cut it), nothing stored;
# a value holding U+0000 (a script line read whole, "-f -" and "-f FILE") refused before anything
# is sent, the error naming its item, where the server cannot hold it; a script line that is not
# UTF-8 an error naming its file and line.
#
#   kxhost_characters.sh KXHOST
#
# Needs the server of scripts/pg-sandbox.sh: without it the test fails when CI is set, else it is
# skipped (exit 77).
set -uo pipefail
kxhost=$1

. "$(dirname "$0")/kxhost_test_lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
q() { psql -X -q -At -F'|' -v ON_ERROR_STOP=1 -c "$1"; }
# Runs kxhost on a script given on standard input ("-f -") or in a file (the first argument
# "file"): standard output in $out, standard error in $err, the status in $status.
run() {
  if [ "${1:-}" = file ]; then
    cat >"$work/script.kx"
    "$kxhost" -f "$work/script.kx" >"$work/out" 2>"$work/err" </dev/null
  else
    "$kxhost" -f - >"$work/out" 2>"$work/err"
  fi
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}
# The statement log's lines from now on: $(logged_since "$mark").
mark() { wc -l <"${KX_PG_STATEMENT_LOG:-/dev/null}"; }
logged_since() { tail -n +$(($1 + 1)) "${KX_PG_STATEMENT_LOG:-/dev/null}"; }

psql -X -q -v ON_ERROR_STOP=1 >/dev/null <<'SQL' || { echo "the test tables could not be made"; exit 1; }
SET client_min_messages = warning;
DROP TABLE IF EXISTS kxc_planes, kxc_short, kxc_nul;
CREATE TABLE kxc_planes (id int PRIMARY KEY, c char(4), v varchar(4), t text);
INSERT INTO kxc_planes VALUES (1, '😀😀😀😀', '😀😀😀😀', '😀😀😀😀'), (2, 'aé', '中𝄞', 'ÿ𝄞中a'),
  (3, '𝄞', '𝄞𝄞𝄞', NULL);
CREATE TABLE kxc_short (id int PRIMARY KEY, s varchar(2));
INSERT INTO kxc_short VALUES (1, 'ab');
CREATE TABLE kxc_nul (id int PRIMARY KEY, v varchar(10), c char(3), t text);
INSERT INTO kxc_nul VALUES (1, 'v', 'c', 't');
SQL
rows_psql() { q "SELECT id, c, v, t FROM kxc_planes ORDER BY id"; }
rows_kxhost() { grep -v -e '^> ' -e '^id|c|v|t$' -e '^(end of file)$' <<<"$1"; }

# ---- Characters of every plane: the rows psql inserted read whole, sought by their values.
run <<'KX'
first kxc_planes id
next kxc_planes id 5
KX
[ "$status" -eq 0 ] || problem "reading kxc_planes failed: $err"
[ "$(rows_kxhost "$out")" = "$(rows_psql)" ] ||
  problem "kxhost reads other values than psql prints:"$'\n'"$(diff <(rows_psql) <(rows_kxhost "$out"))"
run <<'KX'
seek kxc_planes v '😀😀😀😀'
seek kxc_planes c '😀😀😀😀'
seek kxc_planes v '𝄞𝄞𝄞'
seekprefix kxc_planes v 中
KX
[ "$status" -eq 0 ] || problem "the seeks failed: $err"
[ "$(grep -c '^1|😀😀😀😀|😀😀😀😀|😀😀😀😀$' <<<"$out")" = 2 ] || problem "the seeks on 😀😀😀😀 did not find row 1: $out"
grep -q '^3|𝄞   |𝄞𝄞𝄞|$' <<<"$out" || problem "the seek on 𝄞𝄞𝄞 did not find row 3: $out"
grep -q '^2|aé  |中𝄞|ÿ𝄞中a$' <<<"$out" || problem "the seek on the prefix 中 did not find row 2: $out"
# A longer value than any the column holds finds nothing: it is sought whole, not cut to the item.
run <<'KX'
seek kxc_planes v '😀😀😀😀😀😀😀😀😀😀😀'
KX
[ "$status" -eq 0 ] && grep -q '^(not found)$' <<<"$out" || problem "a value longer than v was found: $out $err"

# A bound that starts with a character beyond U+FFFF is a bound like any other: the filter's rows
# end at it, as psql's do.
run <<'KX'
filter kxc_planes v a 😀
first kxc_planes v
next kxc_planes v 10
KX
expected=$(q "SELECT id, c, v, t FROM kxc_planes WHERE v >= 'a' AND v <= '😀' ORDER BY v, id")
[ "$status" -eq 0 ] && [ "$(rows_kxhost "$out" | grep -v '^(filter on v)$')" = "$expected" ] ||
  problem "the filter from a to 😀 read other rows than psql (status $status): $out $err"

# ---- Added and modified whole: n characters beyond U+FFFF in char(n) and varchar(n).
run <<'KX'
add kxc_planes id=4 c='😀😀😀😀' v='😀😀😀😀'
add kxc_planes id=5 c='a𝄞é中' v='𝄞' t='😀'
first kxc_short id
modify kxc_short s='😀😁'
KX
[ "$status" -eq 0 ] || problem "the writes failed: $err"
[ "$(q "SELECT c, v, t IS NULL FROM kxc_planes WHERE id = 4")" = "😀😀😀😀|😀😀😀😀|t" ] ||
  problem "add id=4 stored $(q "SELECT c, v FROM kxc_planes WHERE id = 4")"
[ "$(q "SELECT c, v, t FROM kxc_planes WHERE id = 5")" = "a𝄞é中|𝄞|😀" ] ||
  problem "add id=5 stored $(q "SELECT c, v, t FROM kxc_planes WHERE id = 5")"
[ "$(q "SELECT s FROM kxc_short")" = "😀😁" ] || problem "modify s='😀😁' stored $(q "SELECT s FROM kxc_short")"
# What kxhost printed after each write is what psql reads.
grep -q '^4|😀😀😀😀|😀😀😀😀|$' <<<"$out" && grep -q '^1|😀😁$' <<<"$out" ||
  problem "the records printed after the writes are not those stored: $out"

# ---- Too long for the column: refused as psql refuses it, nothing stored: with the server's 22001
# where the value fits the item's room (n characters of any plane), before anything is sent where
# it does not (the room would have kept it cut).
for case in "22001:add kxc_planes id=6 v='😀😀😀😀😀'" "room:add kxc_planes id=6 v='😀😀😀😀😀😀'" \
            "22001:add kxc_planes id=6 c='𝄞𝄞𝄞𝄞𝄞'" "22001:add kxc_planes id=6 v='abcde'" \
            "room:add kxc_planes id=6 v='😀😀😀😀😀😀😀😀😀😀😀😀😀'"; do
  refusal=${case%%:*}
  case=${case#*:}
  psql_status=0
  psql -X -q -v ON_ERROR_STOP=1 -c "BEGIN; INSERT INTO kxc_planes (id, ${case#*id=6 }); ROLLBACK" >/dev/null 2>&1 ||
    psql_status=$?
  [ "$psql_status" -ne 0 ] || problem "psql took what kxhost should refuse: $case"
  run <<<"$case"
  if [ "$refusal" = 22001 ]; then
    [ "$status" -eq 1 ] && [[ "$err" == *"22001"* ]] || problem "$case should fail with 22001 (status $status): $err"
  else
    [ "$status" -eq 1 ] && [[ "$err" == *"item v "*"longer than the item holds"* ]] ||
      problem "$case should be refused before it is sent (status $status): $err"
  fi
done
run <<'KX'
first kxc_short id
modify kxc_short s='😀😁😂'
KX
[ "$status" -eq 1 ] && [[ "$err" == *"22001"* ]] || problem "modify s='😀😁😂' should fail with 22001: $err"
[ "$(q "SELECT count(*) FROM kxc_planes WHERE id = 6")" = 0 ] || problem "a value too long was stored"
[ "$(q "SELECT s FROM kxc_short")" = "😀😁" ] || problem "a value too long changed s: $(q "SELECT s FROM kxc_short")"

# ---- U+0000: every text item refuses it, naming the item, before anything is sent; a script line
# is read whole, the NUL included, from standard input and from a file.
for how in stdin file; do
  logged=$(mark)
  # The lines, each with a NUL inside its quotes before another character.
  printf "!add kxc_nul id=2 v='a\0b'\n!add kxc_nul id=3 t='a\0b'\n!add kxc_nul id=4 c='\0b'\n" >"$work/nul.kx"
  printf "first kxc_nul id\n!modify kxc_nul t='x\0y'\n!modify kxc_nul v='\0\0y'\n" >>"$work/nul.kx"
  printf "!seek kxc_nul t 'a\0b'\n!seek kxc_nul v 'a\0b'\n!seekprefix kxc_nul t 'a\0b'\n" >>"$work/nul.kx"
  printf "!filter kxc_nul v a 'z\0b'\n" >>"$work/nul.kx"
  printf "!sql INSERT INTO kxc_nul VALUES (9, 'a\0b')\n" >>"$work/nul.kx"
  if [ "$how" = file ]; then run file <"$work/nul.kx"; else run <"$work/nul.kx"; fi
  [ "$status" -eq 0 ] || problem "($how) every line holding U+0000 should fail as expected (status $status): $out $err"
  # v: the add, the modify, the seek and the filter; t: the add, the modify and the two seeks; c:
  # the add.
  for expected in "item v:4" "item t:4" "item c:1" "sql::1"; do
    [ "$(grep -c "${expected%:*}[ :].*U+0000" <<<"$err")" = "${expected##*:}" ] ||
      problem "($how) ${expected##*:} refusals should name ${expected%:*} and U+0000: $err"
  done
  [[ "$err" == *"unterminated"* || "$err" == *"42601"* ]] && problem "($how) a statement was cut at the NUL: $err"
  # (The log is the server's: other tests' statements may stand in it too.)
  logged_since "$logged" | grep kxc_nul | grep -q -e 'INSERT INTO "kxc_nul"' -e 'UPDATE "kxc_nul"' -e "'a" -e "'x" -e "'b" -e "'z" &&
    problem "($how) a statement holding the value, or a part of it, was sent: $(logged_since "$logged" | grep kxc_nul)"
  [ "$(q "SELECT id, v, c, t FROM kxc_nul")" = "1|v|c  |t" ] || problem "($how) kxc_nul changed: $(q "SELECT * FROM kxc_nul")"
done

# ---- A line that is not UTF-8: an error naming its file and line, the script stopped there.
printf "count kxc_nul\nadd kxc_nul id=5 v='\xff'\nadd kxc_nul id=6 v='b'\n" >"$work/bad.kx"
run file <"$work/bad.kx"
[ "$status" -eq 1 ] && [[ "$err" == *"script.kx:2:"*"not valid UTF-8"* ]] ||
  problem "a line that is not UTF-8 should fail naming its file and line (status $status): $err"
printf "count kxc_nul\n\xc3\x28\n" | { "$kxhost" -f - >"$work/out" 2>"$work/err"; echo $? >"$work/status"; }
[ "$(cat "$work/status")" -eq 1 ] && grep -q '<stdin>:2:.*not valid UTF-8' "$work/err" ||
  problem "standard input's line 2 that is not UTF-8 should fail naming it: $(cat "$work/err")"
[ "$(q "SELECT count(*) FROM kxc_nul")" = 1 ] || problem "the lines after one that is not UTF-8 ran"

[ "$fail" -eq 0 ] || exit 1
echo "kxhost kept every character and refused what the server cannot hold"

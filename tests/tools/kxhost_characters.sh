#!/usr/bin/env bash
# kxhost and the characters the server cannot hold, in what a case of tests/kx cannot write (the
# cases of tests/kx/characters show values of every plane read, sought, written and refused when
# too long): a value holding U+0000 (a script line read whole, "-f -" and "-f FILE") refused
# before anything is sent, the error naming its item, nothing in the statement log; a script line
# that is not UTF-8 an error on standard error naming its file and line, the script stopped there;
# in a database of 8-bit text (WIN1252, LATIN1) a text written as the host's code page holds it,
# what the code page or the server cannot hold refused, nothing written in its place.
#
#   kxhost_characters.sh KXHOST
#
# Needs the server of scripts/pg-sandbox.sh: without it the test fails when CI is set, else it is
# skipped (exit 77).
set -uo pipefail
kxhost=$1

. "$(dirname "$0")/kxhost_test_lib.sh"
work=$(mktemp -d)
dbs=()
trap 'rm -rf "$work"; for d in "${dbs[@]}"; do dropdb --if-exists "$d" >/dev/null 2>&1; done' EXIT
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
DROP TABLE IF EXISTS kxc_nul;
CREATE TABLE kxc_nul (id int PRIMARY KEY, v varchar(10), c char(3), t text);
INSERT INTO kxc_nul VALUES (1, 'v', 'c', 't');
SQL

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
  # (A here-string: under pipefail, grep -q leaving a pipe early would fail the writer before it.)
  grep kxc_nul <<<"$(logged_since "$logged")" | grep -c -e 'INSERT INTO "kxc_nul"' -e 'UPDATE "kxc_nul"' -e "'a" -e "'x" -e "'b" -e "'z" >/dev/null &&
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

# ---- Databases of 8-bit text: the host's 8-bit items hold its code page (1252). A character it
# holds is written as it is ('€' is 0x80 there, and was once written as 0xAC, '¬'); one it lacks is
# refused by the host's conversion, and one the server's encoding lacks by the server; the table
# holds what was written, nothing in place of what was refused.
for enc in WIN1252 LATIN1; do
  db="kxc_${enc,,}_$$"
  dbs+=("$db")
  createdb -E "$enc" -T template0 --locale=C "$db" &&
    PGDATABASE=$db q "CREATE TABLE kxc_8bit (id int PRIMARY KEY, v varchar(10))" >/dev/null ||
    { problem "the $enc database could not be made"; continue; }
  if [ "$enc" = WIN1252 ]; then euro="add"; else euro="!add"; fi
  PGDATABASE=$db run < <(printf "%s kxc_8bit id=1 v='€uro ‰'\n!add kxc_8bit id=2 v='Жук'\nadd kxc_8bit id=3 v='éÿ'\n%s\n" \
    "$euro" $'first kxc_8bit id\nnext kxc_8bit id 2')
  [ "$status" -eq 0 ] || problem "($enc) the adds should do as expected (status $status): $out $err"
  [[ "$err" == *"item v"*"Жук"* ]] || problem "($enc) 'Жук' should be refused naming item v: $err"
  if [ "$enc" = WIN1252 ]; then expected=$'1|€uro ‰\n3|éÿ'; else expected='3|éÿ'; fi
  [ "$(PGDATABASE=$db PGCLIENTENCODING=UTF8 q "SELECT id, v FROM kxc_8bit ORDER BY id")" = "$expected" ] ||
    problem "($enc) the table should hold $expected: $(PGDATABASE=$db PGCLIENTENCODING=UTF8 q "SELECT id, v FROM kxc_8bit ORDER BY id")"
  # The host reads back what it wrote.
  while read -r row; do
    [ "$(grep -c -x -F "$row" <<<"$out")" -ge 2 ] || problem "($enc) kxhost should add and read back $row: $out"
  done <<<"$expected"
done

[ "$fail" -eq 0 ] || exit 1
echo "kxhost refused what the server cannot hold and what is not UTF-8, and kept 8-bit texts as written"

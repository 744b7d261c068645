#!/usr/bin/env bash
# kxhost's front door: --help; the connection text read by libpq's own parser (quoted values, URIs,
# a text libpq refuses failing with libpq's message, as psql prints it); the driver's options
# checked; the script's mistakes (a lone "!", an unterminated quote, a count that is no number of
# records) each an error naming the bad input, an unexpected failure ending the run with status 1,
# and a script file's errors naming its file and line, a "!" line that succeeds among them; "-f -"
# reading standard input, and a script that is no file or pipe refused; an option key nobody knows
# refused with the nearest one; the error of a server named nowhere naming libpq's default. Every change a refused line could have made is checked with psql.
#
#   kxhost_command_line.sh KXHOST
#
# Needs the server of scripts/pg-sandbox.sh: without it the test fails when CI is set, else it is
# skipped (exit 77).
set -uo pipefail
kxhost=$1

. "$(dirname "$0")/kxhost_test_lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
q() { psql -X -q -At -v ON_ERROR_STOP=1 -c "$1"; }
# Runs kxhost: standard output in $out, standard error in $err, the status in $status.
run() {
  "$kxhost" "$@" >"$work/out" 2>"$work/err" </dev/null
  status=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}
# expect STATUS TEXT DESCRIPTION: the last run ended with STATUS and printed TEXT on standard error.
expect() {
  [ "$status" -eq "$1" ] && [[ "$err" == *"$2"* ]] ||
    problem "$3: expected status $1 and \"$2\" on standard error; status $status, stdout: $out, stderr: $err"
}

psql -X -q -v ON_ERROR_STOP=1 >/dev/null <<'SQL' || { echo "the table could not be made"; exit 1; }
SET client_min_messages = warning;
DROP TABLE IF EXISTS kxl_t;
CREATE TABLE kxl_t (id serial PRIMARY KEY, name text);
INSERT INTO kxl_t (name) SELECT 'n' || i FROM generate_series(1, 5) i;
SQL

# ---- --help: on standard output, every operation and option, status 0.
run --help
[ "$status" -eq 0 ] && [ -z "$err" ] || problem "--help: status $status, stderr: $err"
for word in describe first last next previous seek seekprefix filter unfilter count add modify delete begin commit \
            rollback sql echo --connect --option --null --driver "-f FILE" "-f -"; do
  grep -q -e "$word" <<<"$out" || problem "--help does not list $word"
done
run --no-such-option "count kxl_t"
expect 2 "unknown option: --no-such-option" "an unknown option"
run --connect
expect 2 "--connect needs a value" "--connect without its value"

# ---- The connection text, as libpq reads it.
run --connect "options='-c TimeZone=America/New_York' application_name='kx cmd'" "sql SHOW TimeZone" \
    "sql SELECT current_setting('application_name')"
[ "$status" -eq 0 ] && [[ "$out" == *"America/New_York"* && "$out" == *"kx cmd"* ]] ||
  problem "quoted values of the connection text (status $status): $out $err"
run --connect "postgresql://$PGUSER@$PGHOST:$PGPORT/$PGDATABASE?application_name=kxuri" \
    "sql SELECT current_setting('application_name'), current_database()"
[ "$status" -eq 0 ] && [[ "$out" == *"kxuri|$PGDATABASE"* ]] || problem "a URI (status $status): $out $err"
# A text libpq refuses fails with libpq's own message, which psql prints too (psql reads a text
# without "=" as a database name: libpq's message for it is given here).
run --connect "this is not a connection string" "count kxl_t"
expect 2 'missing "=" after "this" in connection info string' "a text that is no connection text"
for text in "host='unterminated" "postgresql://[::1" "nosuchkeyword=1" "port=5432 port"; do
  message=$(psql -X -d "$text" -c "SELECT 1" 2>&1 | sed -n 's/^psql: error: //p' | head -1)
  [ -n "$message" ] || { problem "psql gave no message for: $text"; continue; }
  run --connect "$text" "count kxl_t"
  expect 2 "$message" "the connection text $text"
done
# libpq refuses a port that is no number when it connects: the driver reports its message.
run --connect "port=abc" "count kxl_t"
expect 1 'invalid integer value "abc" for connection option "port"' "port=abc"
# One rule for every key: a value reaches the driver whole or not at all. The extended information
# ends its items at ";": a keyword of the text that goes there holding one, or an --option whose
# ";" leaves an item that is no KEY=VALUE, is refused before anything is sent; an --option of
# several items, each KEY=VALUE, gives each (and each is checked). host, user, password and dbname
# have fields of their own, which carry a ";" and reach the server whole (the server names the user
# and database "a;b").
for key in application_name options sslmode keepalives target_session_attrs; do
  run --connect "$key='a;b'" "count kxl_t"
  expect 2 "--connect: the value of $key holds a \";\"" "--connect $key='a;b'"
  run --option "$key=a;b" "count kxl_t"
  expect 2 "--option \"$key=a;b\": \"b\" is not KEY=VALUE" "--option $key=a;b"
done
for option in "KX RECORD LOCK=a;b" "Application Name=a;b" "KX Cache Size=5;b c"; do
  run --option "$option" "count kxl_t"
  expect 2 "\" is not KEY=VALUE: the driver's connection description ends an item at \";\"" "--option $option"
  [[ "$out" != *"> count"* ]] || problem "--option $option: an operation ran: $out"
done
run --option "KX Cache Size=x;application_name=kxl" "count kxl_t"
expect 2 "the value of KX Cache Size is not a whole number: x" "an item of several checked as an option"
run --option "application_name=kx two;KX Cache Size=2" "sql SELECT current_setting('application_name') AS a" "count kxl_t"
[ "$status" -eq 0 ] && [[ "$out" == *"kx two"* ]] && [ "$(tail -1 <<<"$out")" = 5 ] ||
  problem "an --option of two items (status $status): $out $err"
run --connect "password='a;b'" "count kxl_t"
[ "$status" -eq 0 ] && [ "$(tail -1 <<<"$out")" = 5 ] || problem "password='a;b' (status $status): $out $err"
run --connect "user='a;b'" "count kxl_t"
expect 1 'role "a;b" does not exist' "user='a;b'"
run --connect "dbname='a;b'" "count kxl_t"
expect 1 'database "a;b" does not exist' "dbname='a;b'"

# ---- With no server named anywhere, the error names the one libpq tried by default (its socket
# folder, as psql's own message names it), not an empty server.
message=$(env -u PGHOST -u PGHOSTADDR -u PGSERVICE PGPORT=1 psql -X -c "SELECT 1" 2>&1 | head -1)
folder=$(sed -n 's/.*on socket "\(.*\)\/\.s\.PGSQL\.1".*/\1/p' <<<"$message")
[ -n "$folder" ] || problem "psql named no socket without a server: $message"
env -u PGHOST -u PGHOSTADDR -u PGSERVICE PGPORT=1 "$kxhost" "count kxl_t" >"$work/out" 2>"$work/err" </dev/null
status=$?
err=$(cat "$work/err")
expect 1 "error 22: Cannot connect to the server: $folder." "no server named"

# ---- The driver's options: a value the driver would misread is refused before anything runs.
for option in "KX Cache Size=abc|abc" "KX Cache Size=12x|12x" "KX Command Timeout=|KX Command Timeout" \
              "nokeyvalue|nokeyvalue" "KX Cursor Location=sideways|sideways"; do
  run --option "${option%%|*}" "count kxl_t"
  expect 2 "${option#*|}" "--option ${option%%|*}"
done
# A key neither the driver nor libpq knows, refused before connecting with the nearest known key;
# the driver's keys in any case, libpq's as it spells them.
for option in "KX Cahce Size=10|KX Cahce Size; the nearest is KX Cache Size" \
              "keepalive=1|keepalive; the nearest is keepalives" \
              "Aplication Name=x|Aplication Name; the nearest is Application Name" \
              "Keepalives=1|Keepalives; the nearest is keepalives"; do
  run --option "${option%%|*}" "count kxl_t"
  expect 2 "neither the driver nor the client library has an option ${option#*|}" "--option ${option%%|*}"
  [[ "$out" != *"> count"* ]] || problem "--option ${option%%|*}: an operation ran: $out"
done
run --option "kx cache size=3" --option "keepalives=1" "count kxl_t"
[ "$status" -eq 0 ] && [ "$(tail -1 <<<"$out")" = 5 ] || problem "known keys refused (status $status): $out $err"
# (An option taken, and the rows read under it: tests/kx/browse/ends-of-the-file.kx.)

# ---- The script's mistakes: each an error naming the bad input; nothing is written.
run "!"
expect 0 'no operation after "!"' 'a lone "!" (expected to fail, it does)'
run "!" "count kxl_t"
[ "$(tail -1 <<<"$out")" = 5 ] || problem "the script should go on after a lone \"!\": $out"
run "add kxl_t name='abc"
expect 1 "unterminated quote: 'abc" "an unterminated quote"
run "add kxl_t name='it''s" "count kxl_t"
expect 1 "unterminated quote" "a doubled quote does not close the value"
[ "$(q 'SELECT count(*) FROM kxl_t')" = 5 ] || problem "a line with an unterminated quote wrote a row"
for count in abc -5 0 3x 99999999999999999999; do
  run "first kxl_t id; next kxl_t id $count"
  expect 1 ": $count" "next kxl_t id $count"
done
# (A count of 1 at the start of the file, and an SQL text's own quotes: tests/kx/browse and tests/kx/sql.)

# ---- An operation that fails unexpectedly ends the run there with status 1, its error printed and
# the operations after it not run.
run "first kxl_no_such_table id; count kxl_t"
expect 1 "kxl_no_such_table does not exist" "an unexpected failure"
[[ "$out" != *"> count"* ]] || problem "the operation after an unexpected failure ran: $out"

# ---- A script file's error names its file and line, as psql does; "-f -" reads standard input.
printf 'count kxl_t\n\n# a comment\n! count kxl_no_such_table\nnext kxl_t id x\ncount kxl_t\n' >"$work/script.kx"
run -f "$work/script.kx"
expect 1 "$work/script.kx:4: error 30" "the expected failure of line 4"
expect 1 "$work/script.kx:5: kxhost: next: " "the mistake of line 5"
[ "$(grep -c '^> count kxl_t$' <<<"$out")" = 1 ] || problem "the script should stop at line 5: $out"
"$kxhost" -f - <"$work/script.kx" >"$work/out" 2>"$work/err"
status=$?
err=$(cat "$work/err")
expect 1 "<stdin>:5: kxhost: next: " "-f - reading standard input"
run -f "$work/no-such-file.kx"
expect 2 "no-such-file.kx" "a script file that cannot be read"
# Anything but a regular file or a pipe is named and refused, not read.
run -f "$work"
expect 2 "-f $work: cannot read it: it is a directory" "a directory as the script"
run -f /dev/null
expect 2 "-f /dev/null: cannot read it: it is neither a regular file nor a pipe" "a device as the script"
run -f <(printf 'count kxl_t\n')
[ "$status" -eq 0 ] && [ "$(tail -1 <<<"$out")" = 5 ] || problem "a pipe as the script (status $status): $out $err"

# ---- A "!" line that succeeds fails the run as an error does, its file and line named.
printf 'count kxl_t\n! count kxl_t\ncount kxl_t\n' >"$work/succeeds.kx"
run -f "$work/succeeds.kx"
expect 1 "$work/succeeds.kx:2: kxhost: the operation succeeded, a failure was expected" "a \"!\" line that succeeds"
[ "$(grep -c '^> count kxl_t$' <<<"$out")" = 2 ] || problem "the script should stop at line 2: $out"

psql -X -q -c "DROP TABLE kxl_t" >/dev/null
[ "$fail" -eq 0 ] || exit 1
echo "kxhost's command line, connection texts and script errors behave"

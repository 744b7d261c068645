#!/usr/bin/env bash
# kxhost over composite keys, each answer checked with psql's ORDER BY on the same server: a filter
# between two whole composite values is the lexicographic range between them, both ends included
# (a row comparison in psql); equal bounds are one value, first parts alone bound by those parts,
# and a last part of 255 or -1 is a value like any other. A key with text parts (text, int, text)
# carries its texts: seeks find the rows of the values given, filters range over them, the
# continuations go on in the server's order, and a text longer than a key's value carries is
# refused with a message that names the key and the part, not sought for what was cut off, as is a
# value that reaches a binary memo part.
#
#   kxhost_composite_keys.sh KXHOST
#
# Needs the server of scripts/pg-sandbox.sh: without it the test fails when CI is set, else it is
# skipped (exit 77).
set -uo pipefail
kxhost=$1

. "$(dirname "$0")/kxhost_test_lib.sh"
q() { psql -X -q -At -F'|' -P null='<null>' -v ON_ERROR_STOP=1 -c "$1"; }
# What kxhost prints for the script, without the operations' echo, the header and the end line.
rows() { "$kxhost" --null '<null>' "$1" 2>&1 | grep -v -e '^> ' -e '^(end of file)$' -e '^(filter on ' | grep -v -x -F -e "$2"; }
run() {
  out=$("$kxhost" --null '<null>' "$@" 2>&1)
  status=$?
}
# The same rows from kxhost's script and from psql's query.
same() {
  local name=$1 script=$2 header=$3 sql=$4 got want
  got=$(rows "$script" "$header")
  want=$(q "$sql")
  [ "$got" = "$want" ] || { problem "$name"; diff <(echo "$want") <(echo "$got") | head -20; }
}

psql -X -q -v ON_ERROR_STOP=1 >/dev/null <<'SQL' || { echo "the tables could not be made"; exit 1; }
SET client_min_messages = warning;
DROP TABLE IF EXISTS kxk_lines, kxk_text, kxk_short, kxk_bytes;
CREATE TABLE kxk_lines (order_id int, line_no int, qty int, PRIMARY KEY (order_id, line_no));
INSERT INTO kxk_lines SELECT o, l, o * 10 + l FROM generate_series(1, 9) o, generate_series(1, 4) l;
-- Parts whose first byte in the host's record image is 255: values, no fillers.
INSERT INTO kxk_lines VALUES (5, -1, 0), (5, 255, 0), (5, 256, 0), (6, -1, 0), (6, 255, 0);
CREATE TABLE kxk_text (a text, b int, c text, v int, PRIMARY KEY (a, b, c));
INSERT INTO kxk_text SELECT w, b, c || b, b FROM unnest(ARRAY['', 'x', 'xa', 'x%', 'y', 'Zé']) w,
  generate_series(0, 2) b, unnest(ARRAY['q', 'r', '']) c;
UPDATE kxk_text SET c = '' WHERE c ~ '^[0-9]$';
INSERT INTO kxk_text VALUES (repeat('L', 255), 1, 'end', 99), (repeat('M', 256), 1, 'end', 98);
CREATE TABLE kxk_short (code varchar(5), n int, v int, PRIMARY KEY (code, n));
INSERT INTO kxk_short VALUES ('abcde', 1, 1), ('abcde', 2, 2), ('abcd', 1, 3), ('b', 1, 4);
CREATE TABLE kxk_bytes (n int, data bytea, PRIMARY KEY (n, data));
INSERT INTO kxk_bytes VALUES (1, '\x00ff'), (2, '\x01');
SQL

lines=order_id,line_no,qty
lheader="${lines//,/|}"
browse="first kxk_lines kxk_lines_pkey; next kxk_lines kxk_lines_pkey 100"

# ---- Filters between two composite values of (int, int): the lexicographic range, both ends in.
for range in "5,1 7,1" "5,3 5,4" "1,4 2,1" "5,255 6,2" "5,-1 5,256" "6,-1 6,255" "0,0 100,100"; do
  set -- $range
  same "filter kxk_lines $1 $2" "filter kxk_lines kxk_lines_pkey $1 $2; $browse" "$lheader" \
    "SELECT $lines FROM kxk_lines WHERE (order_id, line_no) >= ($1) AND (order_id, line_no) <= ($2) ORDER BY order_id, line_no"
  # Read backwards too: the same rows the other way.
  same "filter kxk_lines $1 $2, backwards" \
    "filter kxk_lines kxk_lines_pkey $1 $2; last kxk_lines kxk_lines_pkey; previous kxk_lines kxk_lines_pkey 100" \
    "$lheader" \
    "SELECT $lines FROM kxk_lines WHERE (order_id, line_no) >= ($1) AND (order_id, line_no) <= ($2) ORDER BY order_id DESC, line_no DESC"
done
# Equal bounds: the one value.
same "filter kxk_lines 6,2 6,2" "filter kxk_lines kxk_lines_pkey 6,2 6,2; $browse" "$lheader" \
  "SELECT $lines FROM kxk_lines WHERE order_id = 6 AND line_no = 2"
# First parts alone: every value that begins with them.
same "filter kxk_lines 5 7" "filter kxk_lines kxk_lines_pkey 5 7; $browse" "$lheader" \
  "SELECT $lines FROM kxk_lines WHERE order_id BETWEEN 5 AND 7 ORDER BY order_id, line_no"
same "filter kxk_lines 3,2 4" "filter kxk_lines kxk_lines_pkey 3,2 4; $browse" "$lheader" \
  "SELECT $lines FROM kxk_lines WHERE (order_id, line_no) >= (3, 2) AND order_id <= 4 ORDER BY order_id, line_no"
# Seeks on a part whose first byte is 255, and the rows after it.
same "seek kxk_lines 5 255" "seek kxk_lines kxk_lines_pkey 5 255; next kxk_lines kxk_lines_pkey 3" "$lheader" \
  "SELECT $lines FROM kxk_lines WHERE (order_id, line_no) >= (5, 255) ORDER BY order_id, line_no LIMIT 4"
same "seek kxk_lines 5 -1" "seek kxk_lines kxk_lines_pkey 5 -1; previous kxk_lines kxk_lines_pkey 2" "$lheader" \
  "(SELECT $lines FROM kxk_lines WHERE (order_id, line_no) <= (5, -1) ORDER BY order_id DESC, line_no DESC LIMIT 3)"

# ---- A key of texts and an integer: the texts are carried.
text=a,b,c,v
theader="${text//,/|}"
tbrowse="first kxk_text kxk_text_pkey; next kxk_text kxk_text_pkey 100"
run "describe kxk_text"
size=$(echo "$out" | grep '^kxk_text_pkey|' | cut -d'|' -f3)
[ -n "$size" ] && [ "$size" -gt 20 ] || problem "the key of texts is described as $(echo "$out" | grep kxk_text_pkey)"
for value in "x 2 q2" "'' 0 ''" "x% 1 r1" "Zé 2 ''" "xa 0 q0"; do
  eval "set -- $value"
  key="('${1//\'/\'\'}', $2, '${3//\'/\'\'}')"
  same "seek kxk_text $value, then next" "seek kxk_text kxk_text_pkey $value; next kxk_text kxk_text_pkey 2" \
    "$theader" "SELECT $text FROM kxk_text WHERE (a, b, c) >= $key ORDER BY a, b, c LIMIT 3"
  same "seek kxk_text $value, then previous" "seek kxk_text kxk_text_pkey $value; previous kxk_text kxk_text_pkey 2" \
    "$theader" "SELECT $text FROM kxk_text WHERE (a, b, c) <= $key ORDER BY a DESC, b DESC, c DESC LIMIT 3"
done
# A value that is not there: not found, and nothing sought for parts that were not given.
run "seek kxk_text kxk_text_pkey x 2 zz"
[ "$(echo "$out" | tail -1)" = "(not found)" ] || problem "seek kxk_text x 2 zz: $out"
# First parts: the values that begin with them (the last one a prefix of the text).
same "seek kxk_text x 1" "seek kxk_text kxk_text_pkey x 1; next kxk_text kxk_text_pkey 2" "$theader" \
  "SELECT $text FROM kxk_text WHERE a = 'x' AND b = 1 ORDER BY a, b, c"
same "seek kxk_text x" "seek kxk_text kxk_text_pkey x" "$theader" \
  "SELECT $text FROM kxk_text WHERE a LIKE 'x%' ORDER BY a, b, c LIMIT 1"
# Filters between values of texts.
for range in "x,1,r1 y,0,q0" "'',2,q2 x,0,''" "x%,0,q0 x%,2,r2" "x,2,r2 x,2,r2" "y Zé"; do
  eval "set -- $range"
  low=$(echo "$1" | sed "s/^\([^,]*\)/'\1'/;s/,\([^,]*\)\$/,'\1'/")
  high=$(echo "$2" | sed "s/^\([^,]*\)/'\1'/;s/,\([^,]*\)\$/,'\1'/")
  if [ "${1//[^,]/}" = ",," ]; then
    where="(a, b, c) >= ($low) AND (a, b, c) <= ($high)"
  else
    where="a >= $low AND a <= $high"
  fi
  same "filter kxk_text $range" "filter kxk_text kxk_text_pkey $range; $tbrowse" "$theader" \
    "SELECT $text FROM kxk_text WHERE $where ORDER BY a, b, c"
done
# The longest text a key's value carries, and one character more: refused, the key and part named.
same "seek kxk_text on 255 characters" "seek kxk_text kxk_text_pkey $(printf 'L%.0s' {1..255}) 1 end" "$theader" \
  "SELECT $text FROM kxk_text WHERE v = 99"
logged=$(wc -l <"${KX_PG_STATEMENT_LOG:-/dev/null}")
run "seek kxk_text kxk_text_pkey $(printf 'M%.0s' {1..256}) 1 end"
[ "$status" -ne 0 ] && echo "$out" | grep -q 'kxk_text_pkey' && echo "$out" | grep -q 'part a' ||
  problem "a text longer than the key carries: $out"
# Nothing was sought on the server for the cut text.
tail -n +$((logged + 1)) "${KX_PG_STATEMENT_LOG:-/dev/null}" | grep -q "MMMM" && problem "a cut text was sought on the server"
run "filter kxk_text kxk_text_pkey x,0,q0 $(printf 'M%.0s' {1..256}),1,end"
[ "$status" -ne 0 ] && echo "$out" | grep -q 'part a' || problem "a filter on too long a text: $out"

# ---- A key whose text part is a varchar(5): a value of 5 characters is whole.
same "seek kxk_short abcde 2" "seek kxk_short kxk_short_pkey abcde 2" "code|n|v" \
  "SELECT code, n, v FROM kxk_short WHERE code = 'abcde' AND n = 2"
same "filter kxk_short abcd,1 abcde,1" "filter kxk_short kxk_short_pkey abcd,1 abcde,1; first kxk_short kxk_short_pkey; next kxk_short kxk_short_pkey 9" \
  "code|n|v" "SELECT code, n, v FROM kxk_short WHERE (code, n) BETWEEN ('abcd', 1) AND ('abcde', 1) ORDER BY code, n"

# ---- A key whose part is a binary memo (bytea): its value holds none of the bytes. The first part
# alone is sought; a value that reaches the bytes is refused.
same "seek kxk_bytes 2" "seek kxk_bytes kxk_bytes_pkey 2" "n|data" "SELECT n, data FROM kxk_bytes WHERE n = 2"
run "seek kxk_bytes kxk_bytes_pkey 1 \\x00ff"
[ "$status" -ne 0 ] && echo "$out" | grep -q 'part data, a binary memo' || problem "a binary memo part: $out"

psql -X -q -c "DROP TABLE kxk_lines, kxk_text, kxk_short, kxk_bytes" >/dev/null 2>&1
[ "$fail" -eq 0 ] || exit 1
echo "kxhost's composite keys answer as psql's ORDER BY does"

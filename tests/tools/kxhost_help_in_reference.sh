#!/usr/bin/env bash
# docs/reference.md against the program and the driver it documents, so that the two cannot drift:
# every operation and option `kxhost --help` lists has a row of its own in the reference's kxhost
# tables, and every row there is one that --help lists; every "KX ..." connection option the driver
# reads has a row in the reference's table of options and a line of --help. Needs no server.
#
#   kxhost_help_in_reference.sh KXHOST SOURCE_DIR
set -uo pipefail
kxhost=$1
source_dir=$2
reference=$source_dir/docs/reference.md

fail=0
problem() {
  echo "FAILED: $*"
  fail=1
}

help=$("$kxhost" --help) || { echo "kxhost --help failed"; exit 1; }
[ -r "$reference" ] || { echo "no $reference"; exit 1; }

# ---- What --help lists.
# Options: the words starting with "-" at the head of a line of the options block, before the
# description column ("  -h, --help", "  --connect CONNINFO"). The usage lines and the text of the
# descriptions are left out.
help_options=$(awk '
  /^Operations/ { exit }
  /^  -/ { line = $0; sub(/^  +/, "", line); split(line, parts, /  +/); n = split(parts[1], words, /[ ,]+/)
           for (i = 1; i <= n; i++) if (words[i] ~ /^-/) print words[i] }
' <<<"$help" | sort -u)
# Operations: the lines of the operations block that start with a lower-case word, each form
# between "|" ("first T I | last T I") one operation.
help_operations=$(awk '
  /^Operations/ { inside = 1; next }
  !inside { next }
  /^[^ ]/ { if (seen) exit; next }
  { seen = 1 }
  /^  [a-z]/ { line = $0; sub(/^  +/, "", line); split(line, parts, /  +/); n = split(parts[1], forms, /\|/)
               for (i = 1; i <= n; i++) { split(forms[i], words, " "); if (words[1] != "") print words[1] } }
' <<<"$help" | sort -u)
[ "$(wc -l <<<"$help_options")" -ge 6 ] || problem "too few options read from --help: $help_options"
[ "$(wc -l <<<"$help_operations")" -ge 15 ] || problem "too few operations read from --help: $help_operations"

# ---- What the reference lists: the first cell's first code word of each row of the table under
# a heading ("| `seek T I V...` | ..." gives "seek"; "| `-h`, `--help` | ..." gives both).
table_words() {
  awk -v heading="$1" '
    /^#/ { inside = ($0 == heading); next }
    inside && /^\| *`/ { split($0, cells, /\|/); cell = cells[2]
                         while (match(cell, /`[^`]+`/)) { word = substr(cell, RSTART + 1, RLENGTH - 2)
                                                          split(word, words, " "); print words[1]
                                                          cell = substr(cell, RSTART + RLENGTH) } }
  ' "$reference" | sort -u
}
ref_options=$(table_words "### kxhost's options")
ref_operations=$(table_words "### kxhost's operations")
ref_keys=$(table_words "### Connection options")

for word in $help_options; do
  grep -qxF -- "$word" <<<"$ref_options" || problem "--help lists the option $word, docs/reference.md does not"
done
for word in $ref_options; do
  grep -qxF -- "$word" <<<"$help_options" || problem "docs/reference.md lists the option $word, --help does not"
done
for word in $help_operations; do
  grep -qxF -- "$word" <<<"$ref_operations" || problem "--help lists the operation $word, docs/reference.md does not"
done
for word in $ref_operations; do
  grep -qxF -- "$word" <<<"$help_operations" || problem "docs/reference.md lists the operation $word, --help does not"
done

# The script's own syntax --help states: the expected failure and the comment.
for mark in '"!"' '"#"'; do
  grep -qF -- "$mark" <<<"$help" || problem "--help no longer mentions $mark"
  grep -qF -- "$mark" "$reference" || problem "docs/reference.md does not explain the $mark lines"
done

# ---- The driver's own connection options, as its sources name them (L"KX ..."), each in the
# reference's table of options (its first cell, e.g. | `KX Cache Size` |; the key read without
# regard to case).
keys=$(grep -rhoE 'L"KX [A-Za-z ]+"' "$source_dir/native" "$source_dir/pgsql" | sed -E 's/^L"//; s/"$//' | sort -u)
[ "$(wc -l <<<"$keys")" -ge 9 ] || problem "too few KX options found in the sources: $keys"
ref_key_cells=$(awk '
  /^#/ { inside = ($0 == "### Connection options"); next }
  inside && /^\| *`/ { split($0, cells, /\|/); cell = cells[2]
                       while (match(cell, /`[^`]+`/)) { print toupper(substr(cell, RSTART + 1, RLENGTH - 2))
                                                        cell = substr(cell, RSTART + RLENGTH) } }
' "$reference")
while IFS= read -r key; do
  grep -qxF -- "$(tr '[:lower:]' '[:upper:]' <<<"$key")" <<<"$ref_key_cells" ||
    problem "the driver reads the option \"$key\", docs/reference.md's table of options does not list it"
done <<<"$keys"
[ -n "$ref_keys" ] || problem "docs/reference.md has no table under \"### Connection options\""
# And in kxhost --help, which lists them at the head of a line of its own (the key in any case).
help_keys=$(awk '/^Options of the driver/ { inside = 1; next } inside && /^$/ { exit }
                 inside { line = $0; sub(/^  +/, "", line); split(line, parts, /  +/); print toupper(parts[1]) }' <<<"$help")
while IFS= read -r key; do
  grep -qxF -- "$(tr '[:lower:]' '[:upper:]' <<<"$key")" <<<"$help_keys" ||
    problem "the driver reads the option \"$key\", kxhost --help does not list it"
done <<<"$keys"

if [ "$fail" -ne 0 ]; then exit 1; fi
echo "docs/reference.md lists every operation and option of kxhost --help, and both every KX option of the driver"

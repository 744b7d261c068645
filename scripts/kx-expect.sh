#!/usr/bin/env bash
# Writes the expected rows of cases of tests/kx (their format: tests/kx/README.md) from psql: in a
# database of the case's own, runs its set-up, then every "??" query of the case in the order of
# the file, in one psql session, and writes each query's answer under it in kxhost's print format
# (fields joined by "|", a header, NULL as the run's --null). kxhost is never run: the queries that
# follow a write of the operations make the same write, so that what psql answers afterwards is
# what the table must hold. A "??" followed by "?=" keeps the rows given there (the differential
# test's oracle wrote them).
#
#   scripts/kx-expect.sh CASE...
#
# Needs the server of scripts/pg-sandbox.sh (eval "$(bash scripts/pg-sandbox.sh start)").
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
. "$repo/tests/kx/kx-lib.sh"

if [ $# -eq 0 ]; then
  echo "usage: scripts/kx-expect.sh CASE..." >&2
  exit 2
fi
if [ -z "${PGHOST:-}" ] || ! psql -X -q -c "SELECT 1" >/dev/null 2>&1; then
  echo "kx-expect: no PostgreSQL test server (eval \"\$(bash scripts/pg-sandbox.sh start)\")" >&2
  exit 1
fi

# A psql meta-command's quoted argument.
quoted() { printf "'%s'" "${1//\'/\'\'}"; }

expect_case() {
  local case_file=$1 work db
  work=$(mktemp -d)
  db=$(kx_database "$case_file" kxexpect)
  local -a lines
  mapfile -t lines <"$case_file"
  local n=${#lines[@]} i section="" rest kind
  # The psql script: the set-ups as they stand, each query after a line that names it.
  local script=$work/script.sql
  {
    echo '\set ON_ERROR_STOP 1'
    # A query of the case: its number is the index of its last line.
    local in_query=0
    for ((i = 0; i < n; i++)); do
      kx_kind "${lines[i]}"
      kind=$kx_kind_out
      if [ "$in_query" = 1 ] && [ "$kind" != query ]; then
        in_query=0
        echo ';'
      fi
      if [ "$kind" = section ]; then
        read -r section rest <<<"${lines[i]#--- }"
        echo '\echo @@kx -'
        if [ "$section" = kxhost ] || [ "$section" = check ]; then
          kx_words "$rest" || { echo "$case_file:$((i + 1)): the words of the section cannot be read" >&2; return 1; }
          echo "\\pset null $(quoted "$(kx_null_text "${kx_words_out[@]}")")"
        fi
        continue
      fi
      case "$section" in
        setup) [ "$kind" = comment ] || printf '%s\n' "${lines[i]}" ;;
        kxhost | check)
          if [ "$kind" = query ]; then
            # Its answer is written unless the oracle's rows are kept ("?=" after it).
            # (A query ends at a line ending with ";", or before a line that is no query.)
            local last=$i
            while [[ ! "${lines[last]}" =~ \;[[:space:]]*$ ]] && [ $((last + 1)) -lt "$n" ] &&
              [[ "${lines[last + 1]}" == "??"* ]]; do last=$((last + 1)); done
            if [[ "${lines[last + 1]:-}" == "?="* ]]; then
              i=$last
              continue
            fi
            if [ "$in_query" = 0 ]; then
              echo "\\echo @@kx $last"
              in_query=1
            fi
            # The statement's own ";" is given once, at the end of the query.
            local sql=${lines[i]#??}
            if [ "$i" = "$last" ]; then
              sql=${sql%"${sql##*[![:space:]]}"}
              printf '%s\n;\n' "${sql%;}"
              in_query=0
            else
              printf '%s\n' "$sql"
            fi
          fi
          ;;
      esac
    done
    [ "$in_query" = 1 ] && echo ';'
    echo '\echo @@kx end'
  } >"$script"

  kx_fresh_database "$db" || { echo "kx-expect: the database $db could not be made" >&2; return 1; }
  if ! (cd "$repo" && PGDATABASE=$db psql "${kx_psql_format[@]}" -f "$script" >"$work/out" 2>"$work/err"); then
    echo "kx-expect: $case_file: psql failed:" >&2
    cat "$work/err" >&2
    tail -5 "$work/out" >&2
    kx_drop_database "$db"
    rm -rf "$work"
    return 1
  fi
  kx_drop_database "$db"
  # Each answer into a file of its own, named by its query's last line.
  awk -v dir="$work" '
    /^@@kx / { file = ($2 == "-" || $2 == "end") ? "" : dir "/answer." $2; if (file != "") printf "" > file; next }
    file != "" { print >> file }' "$work/out"

  # The case again, each answer in place of the lines under its query.
  local new=$work/case.kx skipping=0
  : >"$new"
  for ((i = 0; i < n; i++)); do
    local line=${lines[i]}
    kx_kind "$line"
    kind=$kx_kind_out
    if [ "$skipping" = 1 ]; then
      if [ "$kind" = expected ] && ! kx_is_marker "$line"; then continue; fi
      skipping=0
    fi
    printf '%s\n' "$line" >>"$new"
    if [ "$kind" = query ] && [ -f "$work/answer.$i" ]; then
      if grep -q '^[[:space:]]*$' "$work/answer.$i"; then
        echo "kx-expect: $case_file:$((i + 1)): the answer holds a blank line, which a case cannot show (select other columns)" >&2
        rm -rf "$work"
        return 1
      fi
      cat "$work/answer.$i" >>"$new"
      skipping=1
    fi
  done
  if cmp -s "$new" "$case_file"; then
    echo "$case_file: unchanged"
  else
    cp "$new" "$case_file"
    echo "$case_file: expected rows written"
  fi
  rm -rf "$work"
}

status=0
for case_file in "$@"; do
  expect_case "$case_file" || status=1
done
exit $status

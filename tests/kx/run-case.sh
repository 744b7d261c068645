#!/usr/bin/env bash
# Runs one case of tests/kx (its format: tests/kx/README.md) on the test server, in a database of
# its own: the set-up with psql, each run of kxhost on its operations, each check with psql; what
# kxhost and psql printed is compared with the case's expected lines and a difference shown as a
# unified diff (- expected, + printed).
#
#   run-case.sh KXHOST CASE [--open]
#
# --open: a case of a fault known and still open; its failure is the expected outcome, and a pass
# is reported so that the case is moved out of tests/kx/open/.
#
# Needs the server of scripts/pg-sandbox.sh (PGHOST, PGPORT, PGUSER, PGDATABASE): without it the
# case fails when CI is set, else it is skipped (exit 77). The case's database is dropped when the
# case passes and kept, to be looked at, when it fails.
set -uo pipefail
kxhost=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
case_file=$2
open=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
. "$here/kx-lib.sh"
kx_require_server

name=$(basename "$case_file")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
db=$(kx_database "$case_file" kxcase)
kx_fresh_database "$db" || { echo "the case's database $db could not be made"; exit 1; }
# The sandbox's own database, from which the case's is dropped (a database cannot drop itself).
home_db=${PGDATABASE:-}
export PGDATABASE=$db

mapfile -t lines <"$case_file"
expected=$work/expected
actual=$work/actual
: >"$expected"
: >"$actual"

# The setup's SQL gathered since its section began.
setup=""
run_setup() {
  [ -n "$setup" ] || return 0
  if ! (cd "$repo" && printf '%s\n' "$setup" | psql -X -q -v ON_ERROR_STOP=1 -f - >"$work/setup.out" 2>&1); then
    echo "the set-up of $case_file failed:"
    cat "$work/setup.out"
    exit 1
  fi
  setup=""
}

# kxhost's output as the case writes it: no blank lines, no script location before its errors,
# and in the debug lines the client library's path, the database and the user named alike on
# every machine.
normalize() {
  local user=${PGUSER:-$(id -un)}
  sed -E -e '/^[[:space:]]*$/d' -e "s/^${name//./\\.}:[0-9]+: //" \
    -e '/^  debug: /{s|Native Library :  [^ ]+|Native Library :  <libpq>|;s/\b'"$db"'\b/<database>/g;s/\b'"$user"'\b/<user>/g}'
}

# One run of kxhost: the script holds the section's operations on their own lines of the case (the
# others blank), so that an error names the case's line.
run_kxhost() {
  local args=("$@")
  local script=$work/$name
  : >"$script"
  local i
  for ((i = 0; i < ${#lines[@]}; i++)); do
    if [ "${run_ops[i]:-}" = 1 ]; then
      printf '%s\n' "${lines[i]#> }" >>"$script"
    else
      echo >>"$script"
    fi
  done
  # Under AddressSanitizer, kxhost runs as CTest runs the tests (the leak check's tracer stumbles on
  # the thread-local storage of the libraries it loads otherwise).
  (cd "$work" && ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0 \
    "$kxhost" "${args[@]}" -f "$name") >"$work/kxhost.out" 2>&1
  local status=$?
  normalize <"$work/kxhost.out" >>"$actual"
  [ "$status" -eq 0 ] || echo "--- kxhost exited with status $status" >>"$actual"
}

# The kxhost section being read: the headers of its runs (adjacent "--- kxhost" lines run the same
# operations each with its own words), its operations by line index, its expected lines apart.
runs=()
run_ops=()
run_expected=$work/run.expected
section=""
check_null=""
# The SQL of the check being read (its "??" lines).
check_sql=""
flush_check() {
  [ -n "$check_sql" ] || return 0
  printf '%s\n' "$check_sql" | psql "${kx_psql_format[@]}" -P "null=$check_null" -v ON_ERROR_STOP=1 -f - 2>&1 |
    sed -e '/^[[:space:]]*$/d' >>"$actual"
  check_sql=""
}
run_section() {
  local header
  for header in "${runs[@]}"; do
    echo "$header" >>"$expected"
    echo "$header" >>"$actual"
    cat "$run_expected" >>"$expected"
    kx_words "${header#--- kxhost}"
    run_kxhost "${kx_words_out[@]}"
  done
}
end_section() {
  case "$section" in
    setup) run_setup ;;
    kxhost) run_section ;;
    check) flush_check ;;
  esac
  section=""
}

for ((i = 0; i < ${#lines[@]}; i++)); do
  line=${lines[i]}
  kx_kind "$line"
  if [ "$kx_kind_out" = section ]; then
    header=${line#--- }
    read -r kind rest <<<"$header"
    if [ "$kind" = kxhost ] || [ "$kind" = check ]; then
      if ! kx_words "$rest"; then
        echo "$case_file:$((i + 1)): the words of \"$line\" cannot be read"
        exit 1
      fi
    fi
    # Another run of the same operations.
    if [ "$kind" = kxhost ] && [ "$section" = kxhost ] && [ ${#run_ops[@]} -eq 0 ] && [ ! -s "$run_expected" ]; then
      runs+=("$line")
      continue
    fi
    end_section
    section=$kind
    case "$section" in
      setup) ;;
      kxhost)
        runs=("$line")
        run_ops=()
        : >"$run_expected"
        ;;
      check)
        kx_words "$rest"
        check_null=$(kx_null_text "${kx_words_out[@]}")
        echo "$line" >>"$expected"
        echo "$line" >>"$actual"
        ;;
      *)
        echo "$case_file:$((i + 1)): unknown section: $line"
        exit 1
        ;;
    esac
    continue
  fi
  case "$section" in
    "")
      if [ "$kx_kind_out" != comment ] && [ "$kx_kind_out" != blank ]; then
        echo "$case_file:$((i + 1)): a line before the first section: $line"
        exit 1
      fi
      ;;
    setup)
      [ "$kx_kind_out" = comment ] || setup+=$line$'\n'
      ;;
    kxhost)
      case "$kx_kind_out" in
        op)
          run_ops[$i]=1
          op=${line#> }
          op=${op#"${op%%[![:space:]]*}"}
          if [ "${op:0:1}" = "!" ]; then
            op=${op:1}
            op=${op#"${op%%[![:space:]]*}"}
          fi
          op=${op%"${op##*[![:space:]]}"}
          # An echo prints its text alone.
          if [[ "$op" =~ ^echo([[:space:]]+(.*))?$ ]]; then
            [ -n "${BASH_REMATCH[2]}" ] && echo "${BASH_REMATCH[2]}" >>"$run_expected"
          else
            echo "> $op" >>"$run_expected"
          fi
          ;;
        expected) echo "$line" >>"$run_expected" ;;
      esac
      ;;
    check)
      case "$kx_kind_out" in
        query)
          # A check's query: asked when its lines end.
          echo "$line" >>"$expected"
          echo "$line" >>"$actual"
          check_sql+=${line#??}$'\n'
          # (A line ending with ";" ends its query.)
          [[ "$line" =~ \;[[:space:]]*$ ]] && flush_check
          ;;
        op)
          echo "$case_file:$((i + 1)): an operation in a check: $line"
          exit 1
          ;;
        *)
          flush_check
          [ "$kx_kind_out" = expected ] && echo "$line" >>"$expected"
          ;;
      esac
      ;;
  esac
done
end_section

resolved=$work/resolved
awk -f "$here/kx-match.awk" "$expected" "$actual" >"$resolved"
if diff -q "$resolved" "$actual" >/dev/null; then
  PGDATABASE=$home_db kx_drop_database "$db"
  if [ "$open" = "--open" ]; then
    echo "fixed: $case_file passes; move it out of tests/kx/open/"
  else
    echo "$case_file: as expected"
  fi
  exit 0
fi
diff -u --label "expected ($case_file)" --label "printed by kxhost and psql" "$resolved" "$actual"
if [ "$open" = "--open" ]; then
  echo "still open: $case_file (above: - expected, + printed; database $db kept)"
else
  echo "$case_file differs (above: - expected, + printed; database $db kept)"
fi
exit 1

# Sourced by tests/kx/run-case.sh and scripts/kx-expect.sh: what both read of a case file and how
# both reach the test server. The format of a case is in tests/kx/README.md.

# The server of scripts/pg-sandbox.sh, or the reason there is none: without it a case fails when CI
# is set and is skipped (exit 77) otherwise.
kx_require_server() {
  if [ -z "${PGHOST:-}" ] || ! psql -X -q -c "SELECT 1" >/dev/null 2>&1; then
    echo "no PostgreSQL test server (start one: eval \"\$(bash scripts/pg-sandbox.sh start)\")"
    if [ -n "${CI:-}" ]; then exit 1; fi
    exit 77
  fi
}

# kx_database CASE PREFIX: the database a case runs in, of its own so that cases running side by
# side (and the differential test, whose tables the fuzz cases share) never meet: PREFIX and the
# case's path under tests/kx, within PostgreSQL's 63 bytes.
kx_database() {
  local path=$1 prefix=$2 name
  path=$(cd "$(dirname "$path")" && pwd)/$(basename "$path")
  name=${path##*/tests/kx/}
  name=${name%.kx}
  name=$(printf '%s' "$name" | tr -c 'a-zA-Z0-9' '_' | tr 'A-Z' 'a-z')
  name=${prefix}_$name
  if [ ${#name} -gt 63 ]; then
    name=${name:0:52}_$(printf '%s' "$path" | cksum | cut -d' ' -f1)
  fi
  printf '%s\n' "$name"
}

# kx_fresh_database NAME: NAME dropped if there and made anew (connected to the sandbox's own
# database meanwhile).
kx_fresh_database() {
  PGOPTIONS="-c client_min_messages=warning" psql -X -q -v ON_ERROR_STOP=1 -c "DROP DATABASE IF EXISTS \"$1\" WITH (FORCE)" \
    -c "CREATE DATABASE \"$1\" TEMPLATE template0" >/dev/null
}

kx_drop_database() {
  psql -X -q -c "DROP DATABASE IF EXISTS \"$1\" WITH (FORCE)" >/dev/null 2>&1
}

# kx_words TEXT: the words of TEXT, quoted as a shell quotes them ('...', "...", \), one per line
# into the array kx_words_out.
kx_words() {
  kx_words_out=()
  [ -n "${1//[[:space:]]/}" ] || return 0
  local words
  words=$(printf '%s\n' "$1" | xargs printf '%s\0' | tr '\0' '\n') || return 1
  mapfile -t kx_words_out <<<"$words"
}

# kx_null_text WORDS...: the value of --null among a run's words ("" when not given).
kx_null_text() {
  local null=""
  while [ $# -gt 0 ]; do
    if [ "$1" = "--null" ] && [ $# -gt 1 ]; then
      null=$2
      shift
    fi
    shift
  done
  printf '%s' "$null"
}

# Lines of a case: their kind, by the first characters.
#   section  "--- setup", "--- kxhost ARGS", "--- check ARGS"
#   op       "> OPERATION"
#   query    "?? SQL"
#   source   "?= SOURCE"
#   comment  "#" alone or "# ..."
#   blank
#   expected anything else
# (into kx_kind_out: a case of a thousand lines is read without a process a line).
kx_kind() {
  case "$1" in
    "--- "*) kx_kind_out=section ;;
    "> "*) kx_kind_out=op ;;
    "??" | "?? "*) kx_kind_out=query ;;
    "?=" | "?= "*) kx_kind_out=source ;;
    "#" | "# "*) kx_kind_out=comment ;;
    *)
      if [ -z "${1//[[:space:]]/}" ]; then kx_kind_out=blank; else kx_kind_out=expected; fi
      ;;
  esac
}

# The lines kxhost prints of its own (not rows), and "...": an answer of psql under a "??" stops
# before them (patterns, "~ " and "~~ ", may be rows a query answered).
kx_is_marker() {
  case "$1" in
    "(end of file)" | "(not found)" | "(deleted)" | "(done)" | "(succeeded, a failure was expected)" | \
      "(filter on "*")" | "(position "*" saved)" | "...")
      return 0
      ;;
  esac
  return 1
}

# The psql that answers for kxhost: its print format (fields joined by "|", a header, no footer).
kx_psql_format=(-X -q -A -F '|' -P footer=off)

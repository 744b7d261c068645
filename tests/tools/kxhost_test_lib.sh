# Sourced by the kxhost tests that talk to the server: the check that the server of
# scripts/pg-sandbox.sh answers (without it the test fails when CI is set, else it is skipped with
# exit 77), and the record of a failure that lets the test go on to its other cases.

if [ -z "${PGHOST:-}" ] || ! psql -X -q -c "SELECT 1" >/dev/null 2>&1; then
  echo "no PostgreSQL test server (start one: eval \"\$(bash scripts/pg-sandbox.sh start)\")"
  if [ -n "${CI:-}" ]; then exit 1; fi
  exit 77
fi

# listen_port: a port of 127.0.0.1 nobody listens on, for a server the test starts. It is drawn
# below the kernel's range of ephemeral ports: a port in that range may be the local end of a
# client's connection (every test's sessions take one), and a listener cannot bind it then.
listen_port() {
  local low port
  read -r low _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || low=32768
  [ "$low" -gt 12000 ] || low=32768
  for ((i = 0; i < 50; i++)); do
    port=$((10000 + (RANDOM * 32768 + RANDOM) % (low - 10000)))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return 0; }
  done
  return 1
}

fail=0
problem() {
  echo "FAILED: $*"
  fail=1
}

# A script of kxhost and what it must print, written side by side: the operations go to the file
# named by $ops, and to the file named by $exp a script of psql that prints the same lines, each
# read's rows as psql answers its query (run it with psql -X -q -A -F'|' -P footer=off).
# kx_note TEXT: a line printed as it stands (quoted for \echo, which takes quotes away).
kx_note() { printf '%s\n' "\\echo '${1//\'/\'\'}'" >>"$exp"; }
# kx_op LINE [SQL]: kxhost's line, which it prints after "> "; the query whose answer it prints.
kx_op() {
  printf '%s\n' "$1" >>"$ops"
  kx_note "> $1"
  [ $# -lt 2 ] || printf '%s;\n' "$2" >>"$exp"
}
# kx_op_failing LINE: kxhost's line, expected to fail ("!"); its error goes to standard error.
kx_op_failing() {
  printf '! %s\n' "$1" >>"$ops"
  kx_note "> $1"
}

# Sourced, after kxhost_test_lib.sh, by the tests that put pgbouncer in front of the test server:
# pgbouncer found (without it the test fails when CI is set, else it is skipped with exit 77), and
# a pooler started and stopped with an ini, a port and files of the test's own, in $work, in front
# of the database $db as "kxpool". pgbouncer refuses to run as root: the server's own user runs it
# then, as it runs the server.

pgbouncer=$(command -v pgbouncer 2>/dev/null || echo /usr/sbin/pgbouncer)
if [ ! -x "$pgbouncer" ]; then
  echo "no pgbouncer (apt-get install pgbouncer; scripts/test.sh installs it)"
  if [ -n "${CI:-}" ]; then exit 1; fi
  exit 77
fi

as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

stop_pooler() {
  [ -f "$work/pgbouncer.pid" ] || return 0
  local pid
  pid=$(cat "$work/pgbouncer.pid")
  kill "$pid" 2>/dev/null
  for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  rm -f "$work/pgbouncer.pid"
}

port=""
# start_pooler MODE SIZE [WAIT [ROUND_ROBIN]]: pgbouncer pooling in MODE with SIZE server sessions;
# a client waits at most WAIT seconds for one (60 by default); ROUND_ROBIN 1 (the default) lends
# the session idle the longest, 0 the one used last. The pooler listens on $port.
start_pooler() {
  stop_pooler
  # Another test may take the port drawn between the draw and the pooler's bind: draw again then.
  for ((try = 0; try < 5; try++)); do
    port=$(listen_port) || { problem "no free port for pgbouncer"; return 1; }
    : >"$work/pgbouncer.log"
    _start_pooler_on_port "$@" && return 0
    grep -q "Address already in use" "$work/pgbouncer.log" 2>/dev/null || break
    stop_pooler
  done
  problem "pgbouncer ($1, $2) does not answer: $(cat "$work/pgbouncer.out" "$work/pgbouncer.log" 2>/dev/null)"
  return 1
}

_start_pooler_on_port() {
  cat >"$work/pgbouncer.ini" <<INI
[databases]
kxpool = host=127.0.0.1 port=${PGPORT:-5432} dbname=$db user=${PGUSER:-postgres}
[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $port
unix_socket_dir =
auth_type = any
pool_mode = $1
default_pool_size = $2
max_client_conn = 50
query_wait_timeout = ${3:-60}
server_round_robin = ${4:-1}
logfile = $work/pgbouncer.log
pidfile = $work/pgbouncer.pid
INI
  [ "$(id -u)" = 0 ] && chown postgres: "$work" "$work/pgbouncer.ini" "$work/pgbouncer.log"
  as_owner "$pgbouncer" -d "$work/pgbouncer.ini" >>"$work/pgbouncer.out" 2>&1 || return 1
  for ((i = 0; i < 100; i++)); do
    psql -X -q -h 127.0.0.1 -p "$port" -d kxpool -c "SELECT 1" >/dev/null 2>&1 && return 0
    grep -q "FATAL" "$work/pgbouncer.log" 2>/dev/null && return 1
    sleep 0.1
  done
  return 1
}

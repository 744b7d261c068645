# Sourced by the kxhost tests that talk to the server: the check that the server of
# scripts/pg-sandbox.sh answers (without it the test fails when CI is set, else it is skipped with
# exit 77), and the record of a failure that lets the test go on to its other cases.

if [ -z "${PGHOST:-}" ] || ! psql -X -q -c "SELECT 1" >/dev/null 2>&1; then
  echo "no PostgreSQL test server (start one: eval \"\$(bash scripts/pg-sandbox.sh start)\")"
  if [ -n "${CI:-}" ]; then exit 1; fi
  exit 77
fi

fail=0
problem() {
  echo "FAILED: $*"
  fail=1
}

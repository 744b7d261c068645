#!/usr/bin/env bash
# Installs what is missing, builds every target with the sanitizers and runs every test (CI runs
# this; docs/testing.md tells the quicker loops): first the unit tests with no server and CI set, so
# that a test that needs the server and is not labelled so fails; then, on one throwaway server
# (scripts/pg-sandbox.sh) started for the run and stopped whatever happens, every other test but
# the cases of faults still open; then those apart, reported without failing the run; then the
# formatting of the tree, and the stress test under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each phase's wall time and the CPU time of the programs it ran (the server's own processes, started
# apart, are not counted), as docs/testing.md's estimate of CI's time on two cores reads them.
phase_wall=$SECONDS
phase_cpu_file=$(mktemp)
trap 'rm -f "$phase_cpu_file"' EXIT
phase_cpu=0
phase() {
  local cpu
  # times in the shell itself: in a subshell it would count only the subshell's own children.
  times >"$phase_cpu_file"
  cpu=$(awk 'NR == 2 { split($0, f, /[ ms]+/); printf "%.0f", (f[1] * 60 + f[2] + f[3] * 60 + f[4]) * 1000 }' "$phase_cpu_file")
  echo "test.sh: phase $1: $((SECONDS - phase_wall)) s wall, $(((cpu - phase_cpu + 500) / 1000)) s CPU"
  phase_wall=$SECONDS
  phase_cpu=$cpu
}

packages="cmake g++ make ccache libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libpq-dev postgresql zip unzip
locales clang-format pgbouncer"
missing=$(for p in $packages; do dpkg -s "$p" >/dev/null 2>&1 || echo "$p"; done)
SUDO=""; [ "$(id -u)" = 0 ] || SUDO="sudo"
if [ -n "$missing" ]; then
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q $missing
fi
# The money test reads money under lc_monetary settings that write it otherwise than C: a comma
# for the decimals (de_DE) and no decimals at all (ja_JP). The server takes a locale the system
# has when it starts, so they are made before the sandbox starts.
has_locale() { locale -a 2>/dev/null | grep -qx "$1.utf8"; }
for loc in de_DE ja_JP; do
  if ! has_locale "$loc"; then
    # localedef answers 1 for mere warnings: whether the locale is there afterwards is what counts.
    $SUDO localedef -i "$loc" -f UTF-8 "$loc.UTF-8" || true
    has_locale "$loc" || echo "test.sh: the locale $loc.UTF-8 could not be made; the money test fails without it under CI" >&2
  fi
done
phase packages

jobs=$(nproc)
# Configured as docs/testing.md configures it (through ccache), so that the quick loop goes on from
# this build instead of compiling everything again.
launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON "${launcher[@]}"
cmake --build build/test -j "$jobs"
phase build
log=$(mktemp)
open_log=$(mktemp)
trap 'bash scripts/pg-sandbox.sh stop; rm -f "$log" "$open_log" "$phase_cpu_file"' EXIT
trap 'exit 1' INT TERM HUP
failed=""

# The unit tests, with no server to be found and CI set.
env -u PGHOST -u PGHOSTADDR -u PGPORT -u PGUSER -u PGDATABASE -u PGPASSWORD -u PGSERVICE -u KX_PG_STATEMENT_LOG \
  -u KX_PG_SOCKET_DIR -u KX_PG_SANDBOX CI=1 \
  ctest --test-dir build/test -L '^unit$' --output-on-failure -j "$jobs" | tee -a "$log" || failed+=" unit"
phase unit

if sandbox_env=$(bash scripts/pg-sandbox.sh start); then
  eval "$sandbox_env"
else
  # The tests that need the server say so themselves (they fail under CI).
  echo "test.sh: the PostgreSQL sandbox did not start; tests that need a server will not find one" >&2
fi
ctest --test-dir build/test -LE '^(unit|open)$' --output-on-failure -j "$jobs" | tee -a "$log" || failed+=" server"
phase server

# The faults known and still open: each case expected to fail; one that passes is reported for
# moving out of tests/kx/open/. Neither fails the run.
ctest --test-dir build/test -L '^open$' -j "$jobs" >"$open_log" 2>&1 || true
phase open
echo
echo "Faults known and still open (tests/kx/open, KX_OPEN_TESTS_*; their differences: ctest --test-dir build/test -L open --output-on-failure):"
opened=$(grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: ' "$open_log" || true)
if [ -z "$opened" ]; then
  echo "  none"
else
  while read -r line; do
    name=$(sed -E 's/^.*Test +#[0-9]+: ([^ ]+) .*$/\1/' <<<"$line")
    case "$line" in
      *" Passed "*)
        case "$name" in
          kx/open/*) echo "  fixed: $name passes; move tests/${name}.kx out of tests/kx/open/" ;;
          *) echo "  fixed: $name passes; take its test out of KX_OPEN_TESTS_* in tests/CMakeLists.txt" ;;
        esac ;;
      *"Not Run"* | *Skipped*) echo "  not run: $name" ;;
      *) echo "  still open: $name" ;;
    esac
  done <<<"$opened"
fi
echo

# Under CI the installer's tests must run: its end-to-end tests run the built program as root in
# namespaces, and one skipped there (namespaces or root refused) would leave the program untested
# while the run looks green.
if [ -n "${CI:-}" ]; then
  skipped=$(grep -E '^[[:space:]]*[0-9]+ - installer/.*\(Skipped\)[[:space:]]*$' "$log" || true)
  if [ -n "$skipped" ]; then
    echo "Installer tests skipped under CI, where they must run:" >&2
    echo "$skipped" >&2
    failed+=" installer-skipped"
  fi
fi

# The formatting of every C and C++ file, as CI's clang-format writes it.
bash scripts/check-format.sh --all || failed+=" format"
phase format

if [ -n "$failed" ]; then
  echo "test.sh: failed:$failed" >&2
  exit 1
fi

# The stress test of many host threads once more under ThreadSanitizer, in a build of its own that
# holds only what the test needs (about 9 CPU minutes to build, 90 s to run): a data race between
# the host's threads fails the run.
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_SANITIZE_THREAD=ON "${launcher[@]}"
cmake --build build/tsan -j "$jobs" --target stress_DriverStress_test
phase tsan-build
build/tsan/tests/stress_DriverStress_test
phase tsan-stress

#!/usr/bin/env bash
# Installs what is missing, builds every target with the sanitizers and runs all tests. The tests
# that talk to PostgreSQL use one throwaway server (scripts/pg-sandbox.sh) started for the run and
# stopped whatever happens; its libpq settings and statement log reach them through the environment.
set -euo pipefail
cd "$(dirname "$0")/.."

packages="cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libpq-dev postgresql zip unzip locales"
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

jobs=$(nproc)
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON
cmake --build build/test -j "$jobs"
log=$(mktemp)
trap 'bash scripts/pg-sandbox.sh stop; rm -f "$log"' EXIT
trap 'exit 1' INT TERM HUP
if sandbox_env=$(bash scripts/pg-sandbox.sh start); then
  eval "$sandbox_env"
else
  # The tests that need the server say so themselves (they fail under CI).
  echo "test.sh: the PostgreSQL sandbox did not start; tests that need a server will not find one" >&2
fi
ctest --test-dir build/test --output-on-failure -j "$jobs" | tee "$log"

# Under CI the installer's tests must run: its end-to-end tests run the built program as root in
# namespaces, and one skipped there (namespaces or root refused) would leave the program untested
# while the run looks green.
if [ -n "${CI:-}" ]; then
  skipped=$(grep -E '^[[:space:]]*[0-9]+ - installer/.*\(Skipped\)[[:space:]]*$' "$log" || true)
  if [ -n "$skipped" ]; then
    echo "Installer tests skipped under CI, where they must run:" >&2
    echo "$skipped" >&2
    exit 1
  fi
fi

# The stress test of many host threads once more under ThreadSanitizer, in a build of its own that
# holds only what the test needs (about 9 CPU minutes to build, 90 s to run): a data race between
# the host's threads fails the run.
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_SANITIZE_THREAD=ON
cmake --build build/tsan -j "$jobs" --target stress_DriverStress_test
build/tsan/tests/stress_DriverStress_test

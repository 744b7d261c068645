#!/usr/bin/env bash
# Instructions a row of the key browse and a seek, every side counted alike by callgrind: the
# driver, raw libpq and the application converting every field (the fair peer), on the same sample
# table, each side's set-up left out. Every side runs one pass untimed (KX_BENCH_WARMUP=1: the
# connection, the table's check, the driver's session, its first statements prepared), then one
# pass inside CountedPass, the one function callgrind counts (--toggle-collect). libpq's own work
# is counted on every side. The driver's own figure leaves out the benchmark host's reads of the
# items (CDriverSession::bReadRecord, less the driver's bGetRecord and bGetBLOB inside it), which a
# real host does with its own code; the figure with them is printed beside it.
#
#   bash bench/count-instructions.sh [browse|seek|all] [ROWS]
#
# ROWS: the sample table's rows for the browses (1000000 by default; 100000 for a quicker run,
# every side on that table). The seeks take 10,000 ids of the table of 10^6 rows. The build is
# build/bench (KX_BENCH_BUILD to change it), the server libpq's environment's (the sandbox of
# scripts/pg-sandbox.sh); KX_COUNT_JOBS runs that many callgrind processes at once (2). The
# callgrind files stay in KX_COUNT_DIR (build/bench/counts), one per measure, for
# callgrind_annotate --inclusive=yes FILE.
set -euo pipefail

what=${1:-all}
rows=${2:-1000000}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${KX_BENCH_BUILD:-$repo/build/bench}
bench=$build/bench/Browse_bench
out=${KX_COUNT_DIR:-$build/counts}
jobs=${KX_COUNT_JOBS:-2}
[ -x "$bench" ] || { echo "count-instructions: no $bench (build it first: bench/README.md)" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "count-instructions: valgrind is not installed" >&2; exit 2; }
mkdir -p "$out"

# name|benchmark|units the pass runs
measures=()
if [ "$what" = browse ] || [ "$what" = all ]; then
  for block in 100 1000; do
    measures+=("raw-browse-$block|BM_RawBrowse/$rows/$block/|$rows")
    measures+=("peer-browse-$block|BM_PeerBrowse/$rows/$block/|$rows")
  done
  # The driver's default block on the sample table is 100 rows.
  measures+=("driver-browse-100|BM_DriverBrowse/$rows/0/|$rows")
  measures+=("driver-browse-1000|BM_DriverBrowse/$rows/1000/|$rows")
fi
if [ "$what" = seek ] || [ "$what" = all ]; then
  measures+=("raw-prepared-seek-found|BM_RawPreparedSeek/1/|10000" "raw-prepared-seek-missing|BM_RawPreparedSeek/0/|10000")
  measures+=("driver-seek-found|BM_DriverSeek/1/|10000" "driver-seek-missing|BM_DriverSeek/0/|10000")
fi
[ ${#measures[@]} -gt 0 ] || { echo "count-instructions: browse, seek or all" >&2; exit 2; }

# The tables are loaded (or checked) once, outside callgrind.
"$bench" --benchmark_filter="BM_RawBrowse/$rows/100/|BM_RawPreparedSeek/1/" --benchmark_min_time=0.01 >/dev/null

count() {
  local name=$1 filter=$2
  KX_BENCH_WARMUP=1 PGOPTIONS='-c log_statement=none' valgrind --tool=callgrind --toggle-collect='*CountedPass*' \
    --callgrind-out-file="$out/$name.out" "$bench" --benchmark_filter="^$filter" --benchmark_min_time=0.01 \
    >"$out/$name.log" 2>&1 || { echo "count-instructions: $name failed, see $out/$name.log" >&2; return 1; }
  if grep -q 'ERROR OCCURRED' "$out/$name.log"; then
    echo "count-instructions: $name: $(grep 'ERROR OCCURRED' "$out/$name.log")" >&2
    return 1
  fi
}

running=0
for m in "${measures[@]}"; do
  IFS='|' read -r name filter units <<<"$m"
  count "$name" "$filter" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait

# The inclusive count of the first function whose name holds the text (0 when none).
inclusive() {
  awk -v f="$2" 'index($0, f) { gsub(",", "", $1); print $1; found = 1; exit } END { if (!found) print 0 }' "$1"
}

printf '%-28s %14s %14s %10s %10s\n' measure counted 'host reads' 'a unit' 'own a unit'
for m in "${measures[@]}"; do
  IFS='|' read -r name filter units <<<"$m"
  callgrind_annotate --inclusive=yes --threshold=100 "$out/$name.out" >"$out/$name.txt" 2>/dev/null
  total=$(awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1; exit }' "$out/$name.txt")
  host=0
  case $name in
    driver-*)
      host=$(($(inclusive "$out/$name.txt" 'CDriverSession::bReadRecord') -
        $(inclusive "$out/$name.txt" 'CNATable::bGetRecord(') - $(inclusive "$out/$name.txt" 'CNATable::bGetBLOB(')))
      ;;
  esac
  printf '%-28s %14d %14d %10.0f %10.0f\n' "$name" "$total" "$host" "$(echo "$total / $units" | bc -l)" \
    "$(echo "($total - $host) / $units" | bc -l)"
done

#!/usr/bin/env bash
# The differential test's replay of a case (KX_FUZZ_REPLAY) refuses, naming the line and why, the
# lines it cannot run against the seed's table: a case written for another table, an item or column
# the table lacks, a line cut short. The oracle looks those names up in the seed's table, and ran
# off its end before.
#
#   differential_replay.sh DIFFERENTIAL
#
# Needs the server of scripts/pg-sandbox.sh: without it the test fails when CI is set, else it is
# skipped (exit 77).
set -uo pipefail
differential=$1

. "$(dirname "$0")/kxhost_test_lib.sh"

dir=$(mktemp -d)
# A database of its own: the seed's table is made anew at every replay, and the differential test
# itself, which may run beside this one, makes the same table in the sandbox's database.
db=kx_differential_replay_$$
trap 'psql -X -q -d postgres -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" >/dev/null 2>&1; rm -rf "$dir"' EXIT
PGOPTIONS="-c client_min_messages=warning" psql -X -q -d postgres -c "DROP DATABASE IF EXISTS $db WITH (FORCE)" -c "CREATE DATABASE $db TEMPLATE template0" >/dev/null ||
  { echo "FAILED: cannot make database $db"; exit 1; }
export PGDATABASE=$db

# line | what the refusal says
while IFS='|' read -r line expected; do
  printf '%s\n' "$line" >"$dir/case.kx"
  out=$(KX_FUZZ_SEED=0 KX_FUZZ_TABLES=cint KX_FUZZ_REPLAY="$dir/case.kx" "$differential" 2>&1)
  status=$?
  if [ "$status" -ne 2 ] || [[ "$out" != *"$expected"* ]]; then
    problem "replay of '$line': status $status, expected 2 and '$expected'; said: $out"
  fi
done <<'CASES'
first dx_ctext dx_ctext_pkey|the seed's table is dx_cint
first dx_cint|the item is missing
next dx_cint id 3|no item id in dx_cint
seek dx_cint nosuch 1|no item nosuch in dx_cint
filter dx_cint qty 1|too few words
savepos dx_cint qty|too few words
returnpos dx_cint|too few words
add dx_cint order_id=1 price=2|no column price in dx_cint
modify dx_cint qty|not an assignment: qty
CASES

# A line that names the seed's own table, item and columns runs, answered as the server answers.
printf 'first dx_cint dx_cint_pkey\nnext dx_cint dx_cint_pkey 2\ncount dx_cint\nbegin\nrollback\n' >"$dir/case.kx"
out=$(KX_FUZZ_SEED=0 KX_FUZZ_TABLES=cint KX_FUZZ_REPLAY="$dir/case.kx" "$differential" 2>&1)
status=$?
if [ "$status" -ne 0 ] || [[ "$out" != *"every answer was the server's"* ]]; then
  problem "replay of a sound case: status $status; said: $out"
fi

# A browse whose row was written away from its place, then a row added at that place: along the key
# or a unique item whose value there is not NULL, the browse goes on after that value and passes
# the row added there. The case a random run found (a unique item that allows NULL), then the key
# of two columns. Last, the table of quoted names: its columns written and its items read by the
# names the host gives them (a dot, quotes, accents), which a replay takes back to SQL's names. Each line: the seed, its tables (none: all of them; the tables there were when
# the seed was found, which a table added since would change), then the case (a file of tests/kx,
# or operations separated by ";").
while IFS='|' read -r seed tables what; do
  if [[ "$what" == *.kx ]]; then
    cp "$(dirname "$0")/../kx/$what" "$dir/case.kx"
  else
    printf '%s\n' "$what" | tr ';' '\n' | sed 's/^ *//' >"$dir/case.kx"
  fi
  out=$(if [ -n "$tables" ]; then export KX_FUZZ_TABLES=$tables; fi
    KX_FUZZ_SEED=$seed KX_FUZZ_SCRIPTS="$dir" KX_FUZZ_REPLAY="$dir/case.kx" "$differential" 2>&1)
  status=$?
  if [ "$status" -ne 0 ] || [[ "$out" != *"every answer was the server's"* ]]; then
    problem "replay of $what (seed $seed): status $status; said: $out"
  fi
done <<'CASES'
232942543|serial,text_db,text_c,text_icu,ts6,tstz,cint,ctext,cts,nullu,keyless,inherit,part,view,rich,chars,nulls|fuzz/seed-232942543-unique-item-row-moved-away-then-one-added-at-its-place.kx
1000000001||fuzz/seed-1000000001-date-beyond-the-host-read-as-its-empty-date-after-a-modify-that-sends-nothing.kx
0|cint|first dx_cint dx_cint_pkey; next dx_cint dx_cint_pkey 2; modify dx_cint line_no=100; add dx_cint order_id=1 line_no=5 qty=1; next dx_cint dx_cint_pkey 2
0|names|first "dx_Ré.g""ion" dx_Ré.g"ion_clé; next "dx_Ré.g""ion" dx_Ré.g"ion_clé 3; begin; modify "dx_Ré.g""ion" q.t='7' "x"=NULL; add "dx_Ré.g""ion" Nom='n#1' À='2024-03-31 02:30:00.250' "x"='é'; rollback; first "dx_Ré.g""ion" q.t; next "dx_Ré.g""ion" q.t 2; seek "dx_Ré.g""ion" "x" 'é'
CASES

exit $fail

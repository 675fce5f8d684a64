#!/usr/bin/env bash
# router --json against docs/result.schema.json over a table of runs (two- and three-pin nets,
# the waste reservoir, a failed run, a keep-going run, the quality mode), and the document's
# bytes the same for every thread count.
#   validate.sh <router> <source dir>
# Skips (status 77) without a python3 that has jsonschema (Debian package python3-jsonschema).
set -u
router=$1
src=$2
python=""
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import jsonschema' 2>/dev/null; then
    python=$candidate
    break
  fi
done
if [ -z "$python" ]; then
  echo "SKIP: no python3 with jsonschema (apt-get install python3-jsonschema)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# status|arguments
runs=(
  "0|$src/examples/chip.txt"
  "0|$src/tests/e2e/three_pin/three.txt"
  "0|$src/tests/e2e/waste_target/waste.txt"
  "0|$src/tests/e2e/merge_on_reservoir/drain.txt"
  "1|$src/tests/e2e/route_failed/fail.txt"
  "1|--keep-going $src/tests/e2e/keep_going/three.txt"
  "0|$src/tests/e2e/keep_going/three.txt 3"
  "0|--quality 4 --keep-going $src/tests/identity/c2-23.txt"
  "0|--quality 3 $src/tests/identity/c7-79.txt"
)
failed=0
n=0
for run in "${runs[@]}"; do
  expected=${run%%|*}
  args=${run#*|}
  n=$((n + 1))
  # shellcheck disable=SC2086
  ROUTER_SEED=1 "$router" --json -j 1 $args >"$work/$n.json" 2>"$work/$n.err"
  status=$?
  if [ "$status" != "$expected" ]; then
    echo "FAIL: router --json $args: status $status, expected $expected"
    failed=1
  fi
  # shellcheck disable=SC2086
  ROUTER_SEED=1 "$router" --json -j 4 $args >"$work/$n.j4.json" 2>/dev/null
  if ! cmp -s "$work/$n.json" "$work/$n.j4.json"; then
    echo "FAIL: router --json $args: -j 4 writes other bytes than -j 1"
    failed=1
  fi
done
# A time limit that cuts a hopeless subproblem short (its bytes depend on time: only the schema
# is checked), and a deterministic limit in counts.
ROUTER_SEED=1 "$router" --json --keep-going --effort 1000 --time-limit 0.2 \
  "$src/tests/runner/one_hopeless.txt" 2 >"$work/limit.json" 2>/dev/null
grep -q '"time_limited":true' "$work/limit.json" && grep -q '"search_end":"stopped"' "$work/limit.json" &&
  grep -q '"time_limit":0.2,"effort":1000' "$work/limit.json" ||
  { echo "FAIL: --time-limit: the document does not say so: $(head -c 400 "$work/limit.json")"; failed=1; }
ROUTER_SEED=1 "$router" --json --keep-going --effort 1 "$src/tests/runner/one_hopeless.txt" 2 \
  >"$work/effort.json" 2>/dev/null
ROUTER_SEED=1 "$router" --json --own-draws --ranking plain --quality 3 "$src/examples/chip.txt" \
  >"$work/own.json" 2>/dev/null
grep -q '"own_draws":true,"ranking":"plain"' "$work/own.json" ||
  { echo "FAIL: --own-draws --ranking plain: the request does not say so"; failed=1; }
"$python" - "$src/docs/result.schema.json" "$work"/[0-9].json "$work/limit.json" "$work/effort.json" \
  "$work/own.json" <<'PY' || failed=1
import json, sys
import jsonschema
with open(sys.argv[1]) as f:
    schema = json.load(f)
jsonschema.Draft7Validator.check_schema(schema)
validator = jsonschema.Draft7Validator(schema)
bad = 0
for path in sys.argv[2:]:
    with open(path) as f:
        doc = json.load(f)
    for error in validator.iter_errors(doc):
        print("FAIL: %s: %s at %s" % (path, error.message, "/".join(map(str, error.path))))
        bad += 1
    # Every listed key, in the schema's order.
    def order(value, part):
        if part.get("$ref"):
            part = schema["definitions"][part["$ref"].split("/")[-1]]
        if isinstance(value, dict) and "properties" in part:
            # Members that are written only when they apply may be absent.
            expected = [k for k in part["properties"] if k in value or k in part.get("required", [])]
            if list(value.keys()) != expected:
                print("FAIL: %s: keys %s, expected %s" % (path, list(value.keys()), expected))
                return 1
            return sum(order(value[k], part["properties"][k]) for k in value)
        if isinstance(value, list) and isinstance(part.get("items"), dict):
            return sum(order(v, part["items"]) for v in value)
        return 0
    bad += order(doc, schema)
sys.exit(1 if bad else 0)
PY
if [ "$failed" != 0 ]; then exit 1; fi
echo "json: $n documents valid, the same for -j 1 and -j 4"

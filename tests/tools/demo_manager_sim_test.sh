#!/usr/bin/env bash
# scripts/demo.sh starts the manager simulator before the host, prints its port, and the
# simulator is gone once the host has exited.
set -uo pipefail
root="$1" bin="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$tmp/out"; echo "--- stderr"; cat "$tmp/err"; exit 1; }
printf 'quit\n' >"$tmp/quit.script"
KALVO_BUILD_DIR="$bin" KALVO_DEMO_PREBUILT=1 KALVO_DEMO_DB="$tmp/demo.db" KALVO_EDOC_SIM_PORT=0 KALVO_TRIP_SIM_PORT=0 KALVO_RELEASE_SIM_PORT=0 \
    KALVO_SMP_SIM_PORT=0 KALVO_VIAGEM_SIM_PORT=0 \
    KALVO_EDOC_SIM_PASSWORD=demo-test-password KALVO_EDOC_SIM_LOG="$tmp/sim.log" \
    bash "$root/scripts/demo.sh" --script "$tmp/quit.script" >"$tmp/out" 2>"$tmp/err"
rc=$?
[ "$rc" = 0 ] || fail "demo.sh exited with $rc"
line=$(grep '^demo: e-document manager simulator on 127\.0\.0\.1:' "$tmp/out") || fail "no simulator line"
port=$(sed -n 's/^demo: e-document manager simulator on 127\.0\.0\.1:\([0-9]*\) (pid \([0-9]*\)),.*$/\1/p' <<<"$line")
pid=$(sed -n 's/^demo: e-document manager simulator on 127\.0\.0\.1:\([0-9]*\) (pid \([0-9]*\)),.*$/\2/p' <<<"$line")
[ -n "$port" ] && [ -n "$pid" ] || fail "no port or pid in '$line'"
kill -0 "$pid" 2>/dev/null && fail "the simulator (pid $pid) is still running"
curl -s "http://127.0.0.1:$port/_sim/health" >/dev/null && fail "port $port still answers"
grep -q 'demo-test-password' "$tmp/out" "$tmp/err" "$tmp/sim.log" && fail "the password was printed"
# The trip provider's simulator runs beside it and goes with the host as well.
trip=$(sed -n 's/^demo: trip provider simulator on 127\.0\.0\.1:[0-9]* (pid \([0-9]*\)),.*$/\1/p' "$tmp/out")
[ -n "$trip" ] || fail "no trip simulator line"
kill -0 "$trip" 2>/dev/null && fail "the trip simulator (pid $trip) is still running"
# So do the risk-management and SOAP trip simulators.
soap=$(sed -n 's/^demo: risk-management simulator on 127\.0\.0\.1:[0-9]* (pid \([0-9]*\)), SOAP trip simulator on 127\.0\.0\.1:[0-9]* (pid \([0-9]*\))$/\1 \2/p' "$tmp/out")
[ -n "$soap" ] || fail "no SOAP simulators line"
for p in $soap; do kill -0 "$p" 2>/dev/null && fail "a SOAP simulator (pid $p) is still running"; done
echo ok

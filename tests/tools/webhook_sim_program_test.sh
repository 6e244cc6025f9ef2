#!/usr/bin/env bash
# The webhook and checkout simulators as programs: each prints the free port it took, answers an
# authorized request from a shell, refuses a wrong account, answers a scripted error status,
# never prints the secret, and stops on SIGTERM.
set -uo pipefail
webhook="$1"
checkout="$2"
tmp="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; echo "--- console"; cat "$tmp/out" "$tmp/err"; exit 1; }
start() {
    # The previous program's console must not be read for this one's port.
    rm -f "$tmp/out" "$tmp/err"
    "$@" --http-port 0 >"$tmp/out" 2>"$tmp/err" &
    pid=$!
    port=""
    for _ in $(seq 1 500); do
        port=$(sed -n 's/^kalvo-sim-[a-z]* listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$tmp/out" 2>/dev/null)
        [ -n "$port" ] && break
        sleep 0.01
    done
    [ -n "$port" ] || fail "no port printed"
    base="http://127.0.0.1:$port"
}
stop() {
    kill -TERM "$pid"
    wait "$pid"; rc=$?
    pid=""
    [ "$rc" = 0 ] || fail "stopped with $rc"
    ! grep -q "$1" "$tmp/out" "$tmp/err" || fail "the secret was printed"
    curl -s "$base/_sim/health" >/dev/null && fail "still answering after the stop"
}

export KALVO_WEBHOOK_SIM_PASSWORD='w3bhook-Shell-51'
start "$webhook" --user kalvo.webhooks
code=$(curl -sS -o "$tmp/body" -w '%{http_code}' -u "kalvo.webhooks:$KALVO_WEBHOOK_SIM_PASSWORD" \
    -H 'Content-Type: application/json' --data-binary '{"documento":"Reclassificacao"}' "$base/webhooks/reclassificacao")
[ "$code" = 200 ] || fail "the document got HTTP $code"
grep -q '"status":"OK"' "$tmp/body" || fail "no status in the reply: $(cat "$tmp/body")"
code=$(curl -sS -o /dev/null -w '%{http_code}' -u 'kalvo.webhooks:outra' --data-binary '{}' "$base/webhooks/reclassificacao")
[ "$code" = 401 ] || fail "a wrong password got HTTP $code"
curl -sS --data-binary '{"next":[{"status":500,"text":"{\"erro\":\"x\"}"}]}' "$base/_sim/script" >/dev/null
code=$(curl -sS -o /dev/null -w '%{http_code}' -u "kalvo.webhooks:$KALVO_WEBHOOK_SIM_PASSWORD" --data-binary '{}' "$base/webhooks/reclassificacao")
[ "$code" = 500 ] || fail "the scripted error got HTTP $code"
! grep -q "$KALVO_WEBHOOK_SIM_PASSWORD" <<<"$(curl -sS "$base/_sim/log")" || fail "the log shows the password"
stop "$KALVO_WEBHOOK_SIM_PASSWORD"

export KALVO_CHECKOUT_SIM_SECRET='ch3ckout-Shell-52'
start "$checkout" --client-id kalvo.checkout
code=$(curl -sS -o "$tmp/body" -w '%{http_code}' -u "kalvo.checkout:$KALVO_CHECKOUT_SIM_SECRET" --data-binary '{}' "$base/api/public/v2/token")
[ "$code" = 201 ] || fail "the token request got HTTP $code"
token=$(sed -n 's/.*"access_token":"\([^"]*\)".*/\1/p' "$tmp/body")
[ -n "$token" ] || fail "no token in the reply: $(cat "$tmp/body")"
code=$(curl -sS -o "$tmp/body" -w '%{http_code}' -H "Authorization: Bearer $token" "$base/api/public/v1/orders/9")
[ "$code" = 404 ] || fail "an unknown order got HTTP $code"
[ ! -s "$tmp/body" ] || fail "the 404 has a body"
code=$(curl -sS -o /dev/null -w '%{http_code}' -H "Authorization: Bearer outro" "$base/api/public/v1/orders/9")
[ "$code" = 401 ] || fail "a wrong token got HTTP $code"
stop "$KALVO_CHECKOUT_SIM_SECRET"
echo ok

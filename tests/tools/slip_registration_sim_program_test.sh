#!/usr/bin/env bash
# The slip registration simulator as a program: it prints the free port it took, registers a slip
# posted from a shell with the software house's headers, refuses a wrong token, never prints the
# token, and stops on SIGTERM.
set -uo pipefail
sim="$1"
tmp="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; echo "--- console"; cat "$tmp/out" "$tmp/err"; exit 1; }
export KALVO_SIM_BOLETO_TOKEN='tok3n-Shell-0f9a'
"$sim" --http-port 0 >"$tmp/out" 2>"$tmp/err" &
pid=$!
port=""
for _ in $(seq 1 500); do
    port=$(sed -n 's/^kalvo-sim-boleto listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$tmp/out")
    [ -n "$port" ] && break
    sleep 0.01
done
[ -n "$port" ] || fail "no port printed"
base="http://127.0.0.1:$port"
post() {
    curl -sS -o "$tmp/body" -w '%{http_code}' -H 'Content-Type: application/json' -H 'cnpj-sh: 11222333000181' \
        -H "token-sh: $1" -H 'cnpj-cedente: 12345678000195' -H 'Authorization: Basic Og==' \
        --data-binary '[{"TituloNossoNumero": "00000009201"}]' "$base/homologacao/api/v1/boletos/lote"
}
code=$(post "$KALVO_SIM_BOLETO_TOKEN")
[ "$code" = 200 ] || fail "registration got HTTP $code: $(cat "$tmp/body")"
grep -q '"idintegracao"' "$tmp/body" || fail "no id in the reply: $(cat "$tmp/body")"
grep -q '"situacao":"SALVO"' "$tmp/body" || fail "not saved: $(cat "$tmp/body")"
code=$(post 'outro-token')
[ "$code" = 401 ] || fail "a wrong token got HTTP $code"
grep -q 'token-sh' "$tmp/body" || fail "the refusal does not name the header"
log=$(curl -sS "$base/_sim/log")
grep -q '\*\*\*' <<<"$log" || fail "the log does not mask the token"

kill -TERM "$pid"
wait "$pid"; rc=$?
pid=""
[ "$rc" = 0 ] || fail "stopped with $rc"
! grep -q "$KALVO_SIM_BOLETO_TOKEN" "$tmp/out" "$tmp/err" || fail "the token was printed"
! grep -q "$KALVO_SIM_BOLETO_TOKEN" <<<"$log" || fail "the log shows the token"
curl -s "$base/_sim/health" >/dev/null && fail "still answering after the stop"
echo ok

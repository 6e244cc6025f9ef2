#!/usr/bin/env bash
# The manager simulator as a program: it prints the free port it took, takes a script posted from
# a shell, masks the password on its console, and stops on SIGTERM.
set -uo pipefail
sim="$1"
tmp="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; echo "--- console"; cat "$tmp/out" "$tmp/err"; exit 1; }
export KALVO_EDOC_SIM_PASSWORD='Shell-S3nha'
"$sim" --port 0 --group DEMO --user OPERADOR >"$tmp/out" 2>"$tmp/err" &
pid=$!
port=""
for _ in $(seq 1 500); do
    port=$(sed -n 's/^kalvo-edoc-manager-sim listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$tmp/out")
    [ -n "$port" ] && break
    sleep 0.01
done
[ -n "$port" ] || fail "no port printed"
base="http://127.0.0.1:$port"
cookie="Cookie: ManagerAPIWeb=cnpj=12345678000195&grupo=DEMO&usuario=OPERADOR&senha=$KALVO_EDOC_SIM_PASSWORD;"
key=35260912345678000195550010000077771000012345

answer=$(curl -sS --data-binary @- "$base/_sim/script" <<JSON
{"modes": {"nfe": "FSDA"}, "config": {"nfe": {"NumeroAutomatico": "1"}},
 "documents": [{"key": "$key", "numero": "7777", "serie": "1", "situacao": "AUTORIZADA", "cstat": "100"}]}
JSON
)
[ "$answer" = OK ] || fail "script answered '$answer'"
config=$(curl -sS -H "$cookie" "$base/ManagerAPIWeb/nfe/modo?GetConfig=1" | tr -d '\r')
grep -qx 'ModoOperacao=FSDA' <<<"$config" || fail "mode not scripted: $config"
grep -qx 'NumeroAutomatico=1' <<<"$config" || fail "numbering not scripted: $config"
line=$(curl -sS -H "$cookie" "$base/ManagerAPIWeb/nfe/consulta?Campos=chave,situacao,nnf&Filtro=chave=$key")
[ "$line" = "$key|AUTORIZADA|7777" ] || fail "document not scripted: $line"
code=$(curl -sS -o "$tmp/bad" -w '%{http_code}' --data-binary '{"modes": {"nfe": "XPTO"}}' "$base/_sim/script")
[ "$code" = 400 ] || fail "a bad script got HTTP $code"
grep -q 'XPTO' "$tmp/bad" || fail "the refusal does not say why"
log=$(curl -sS "$base/_sim/log")
grep -q 'senha=\*\*\*' <<<"$log" || fail "the log does not mask the password"

kill -TERM "$pid"
wait "$pid"; rc=$?
pid=""
[ "$rc" = 0 ] || fail "stopped with $rc"
grep -q 'cookie=ManagerAPIWeb=cnpj=12345678000195&grupo=DEMO&usuario=OPERADOR&senha=\*\*\*;' "$tmp/out" \
    || fail "the console does not show the masked cookie"
! grep -q "$KALVO_EDOC_SIM_PASSWORD" "$tmp/out" "$tmp/err" "$tmp/bad" || fail "the password was printed"
! grep -q "$KALVO_EDOC_SIM_PASSWORD" <<<"$log" || fail "the log shows the password"
curl -s "$base/_sim/health" >/dev/null && fail "still answering after the stop"
echo ok

#!/usr/bin/env bash
# The tax-authority simulator as a program: it prints the free port it took, writes the server
# file naming it, takes a script from a shell, answers a status request in SOAP 1.2 and stops
# on SIGTERM.
set -uo pipefail
sim="$1"
tmp="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; echo "--- console"; cat "$tmp/out" "$tmp/err"; exit 1; }
"$sim" --port 0 --servers "$tmp/servidores.ini" --authorizers MS,SVCRS >"$tmp/out" 2>"$tmp/err" &
pid=$!
port=""
for _ in $(seq 1 500); do
    port=$(sed -n 's/^kalvo-sefaz-sim listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$tmp/out")
    [ -n "$port" ] && break
    sleep 0.01
done
[ -n "$port" ] || fail "no port printed"
base="http://127.0.0.1:$port"
grep -qx "StatusServico=$base/ws/NFe/MS/StatusServico" "$tmp/servidores.ini" || fail "server file: $(cat "$tmp/servidores.ini")"
grep -qx '\[CTe.SVCRS\]' "$tmp/servidores.ini" || fail "no CT-e SVC-RS section"

answer=$(curl -sS --data-binary '{"status": [{"kind": "NFe", "authorizer": "MS", "cstat": "109"}]}' "$base/_sim/script")
[ "$answer" = OK ] || fail "script answered '$answer'"
ns=http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4
reply=$(curl -sS -H "Content-Type: application/soap+xml; charset=utf-8; action=\"$ns/nfeStatusServicoNF\"" --data-binary @- \
    "$base/ws/NFe/MS/StatusServico" <<XML
<soap12:Envelope xmlns:soap12="http://www.w3.org/2003/05/soap-envelope"><soap12:Body><nfeDadosMsg xmlns="$ns"><consStatServ xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00"><tpAmb>2</tpAmb><cUF>50</cUF><xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>
XML
)
grep -q '<cStat>109</cStat><xMotivo>Servico Paralisado sem Previsao</xMotivo>' <<<"$reply" || fail "status reply: $reply"
code=$(curl -sS -o "$tmp/fault" -w '%{http_code}' -H 'Content-Type: text/xml' --data-binary '<a/>' "$base/ws/NFe/MS/StatusServico")
[ "$code" = 500 ] || fail "a SOAP 1.1 request got HTTP $code"
grep -q 'soap:Fault' "$tmp/fault" || fail "no Fault: $(cat "$tmp/fault")"
code=$(curl -sS -o "$tmp/bad" -w '%{http_code}' --data-binary '{"failures": [{"failure": "nada"}]}' "$base/_sim/script")
[ "$code" = 400 ] || fail "a bad script got HTTP $code"

kill -TERM "$pid"
wait "$pid"; rc=$?
pid=""
[ "$rc" = 0 ] || fail "stopped with $rc"
grep -q 'POST /ws/NFe/MS/StatusServico NFeStatusServico4' "$tmp/out" || fail "the console does not show the request"
curl -s "$base/_sim/health" >/dev/null && fail "still answering after the stop"
echo ok

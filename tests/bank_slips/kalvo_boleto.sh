#!/usr/bin/env bash
# The slip tool prints the codes of a title given on its command line and writes its picture.
set -euo pipefail
bin="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
out="$("$bin" --png "$tmp/codigo.png" Banco=237 CodigoAgencia=1234 Carteira=09 NossoNumero=12345 \
  NumeroConta=12345 ValorDocumento=1234,50 DataVencimento=10/03/2025)"
echo "$out"
expected="DV=8
CAMPO_LIVRE=1234090000001234500123450
CODIGO=23795101600001234501234090000001234500123450
LINHA=23791.23405 90000.001231 45001.234504 5 10160000123450"
[ "$out" = "$expected" ] || { echo "unexpected output"; exit 1; }
[ "$(head -c 4 "$tmp/codigo.png" | od -An -c | tr -d ' ')" = "211PNG" ] || { echo "no PNG written"; exit 1; }
# A title the bank cannot print: the message and a failing exit code, no output.
set +e
err="$("$bin" Banco=237 CodigoAgencia=12a4 Carteira=09 NossoNumero=1 NumeroConta=1 2>&1 >/dev/null)"
rc=$?
set -e
[ $rc -eq 1 ] || { echo "failure not reported by the exit code"; exit 1; }
grep -q 'o campo Agência ("12a4") deve conter apenas dígitos' <<< "$err" || { echo "no message: $err"; exit 1; }
echo "ok"

#!/usr/bin/env bash
# The slip tool writes the slip itself: one A4 page whose text holds the typeable line.
set -euo pipefail
bin="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
"$bin" --hoje 03/03/2025 --pdf "$tmp/boleto.pdf" Banco=237 CodigoAgencia=1234 Carteira=09 NossoNumero=12345 \
  NumeroConta=12345 CodigoCedente=12345 ValorDocumento=1234,50 DataVencimento=10/03/2025 \
  Cedente=FRIGORIFICO Sacado=MERCADO NumeroDocumento=000123/01 >/dev/null
info="$(pdfinfo "$tmp/boleto.pdf")"
grep -Eq '^Pages: +1$' <<< "$info" || { echo "not one page"; exit 1; }
grep -Eq '^Page size: +595(\.[0-9]+)? x 842(\.[0-9]+)? pts' <<< "$info" || { echo "not A4"; exit 1; }
text="$(pdftotext -layout "$tmp/boleto.pdf" -)"
grep -q '23791.23405 90000.001231 45001.234504 5 10160000123450' <<< "$text" || { echo "no typeable line: $text"; exit 1; }
grep -q 'MERCADO' <<< "$text" || { echo "no payer"; exit 1; }
grep -q '03/03/2025' <<< "$text" || { echo "no printing date"; exit 1; }
# A slip that cannot be printed writes nothing and fails.
set +e
"$bin" --pdf "$tmp/nada.pdf" Banco=237 CodigoAgencia=1234 Carteira=09 NossoNumero=0 NumeroConta=1 >/dev/null 2>"$tmp/err"
rc=$?
set -e
[ $rc -eq 1 ] || { echo "failure not reported by the exit code"; exit 1; }
[ ! -e "$tmp/nada.pdf" ] || { echo "a PDF was written for a failing slip"; exit 1; }
grep -q 'Nosso Número em branco ou Inválido (0)!' "$tmp/err" || { echo "no message: $(cat "$tmp/err")"; exit 1; }
echo "ok"

#!/usr/bin/env bash
# The shell keeps one session across its statements: the company set by the package is read back.
set -euo pipefail
bin="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export KALVO_ROLE_PASSWORD=shell-test
"$bin/erpdb/kalvo-erpdb" demo "$tmp/demo.db" >/dev/null
out="$("$bin/tools/kalvo-sql" --bind empresa=2 "$tmp/demo.db" \
  "BEGIN KALVO.PKG_KALVO.SET_EMPRESA(:empresa); END;" \
  "select KALVO.PKG_KALVO.Get_Empresa EMPRESA from dual")"
echo "$out"
grep -qx "EMPRESA" <<< "$out" || { echo "missing column header"; exit 1; }
grep -qx "2" <<< "$out" || { echo "company 2 not read back"; exit 1; }
# Statements from standard input, a failing one reported with its Oracle text and a non-zero exit.
set +e
err="$(printf "select * from kalvo.nao_existe;\nselect 1 from dual;\n" | "$bin/tools/kalvo-sql" "$tmp/demo.db" 2>&1 >/dev/null)"
rc=$?
set -e
[ $rc -ne 0 ] || { echo "failure not reported by the exit code"; exit 1; }
grep -q "ORA-00942" <<< "$err" || { echo "no ORA text: $err"; exit 1; }
# An existing database is never overwritten.
if "$bin/erpdb/kalvo-erpdb" demo "$tmp/demo.db" 2>/dev/null; then echo "overwrote the database"; exit 1; fi
echo "ok"

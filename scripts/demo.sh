#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo company database and runs the demo.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KALVO_BUILD_DIR:-$root/build}"
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/settings.sh"
bash "$root/scripts/build.sh"
db="$build/demo.db"
[ -f "$db" ] || "$build/erpdb/kalvo-erpdb" demo "$db"
# Until the host application is in place, the demo is the database shell on the demo database.
"$build/tools/kalvo-sql" --bind empresa=2 "$db" \
  "BEGIN KALVO.PKG_KALVO.SET_EMPRESA(:empresa); END;" \
  "select KALVO.PKG_KALVO.Get_Empresa EMPRESA from dual" \
  "select CODIGO, NOME from KALVO_FIS.EMPRESA order by CODIGO"

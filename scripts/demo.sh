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
# The demo host opens the company database, hands it to the library and offers "Notas Entrada".
# With no arguments it opens "Notas Entrada" and runs its query; without a display it writes a
# screenshot and exits.
if [ $# -eq 0 ]; then set -- --open notas --click b_executa; fi
"$build/host/kalvo-host" --db "$db" "$@"

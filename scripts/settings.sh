#!/usr/bin/env bash
# The installation's protected settings. The role password of the database is generated once
# and kept in a file readable by its owner only; nothing prints it.
set -euo pipefail
dir="${XDG_CONFIG_HOME:-${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}/.config}/kalvo"
file="$dir/role-password"
if [ ! -s "$file" ]; then
  mkdir -p "$dir"
  umask 077
  head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' > "$file"
  echo >> "$file"
  chmod 600 "$file"
  echo "settings: role password created in $file"
fi

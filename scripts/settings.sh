#!/usr/bin/env bash
# The installation's protected settings: the role password of the database and the password of
# the demo's e-document manager account, of the SAT service's account and the software house's
# token at the slip registration service (32 hexadecimal digits) are generated once and kept in files readable by their
# owner only; nothing prints them.
set -euo pipefail
dir="${XDG_CONFIG_HOME:-${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}/.config}/kalvo"
for name in role-password edoc-sim-password sat-password slip-registration-token; do
  file="$dir/$name"
  if [ ! -s "$file" ]; then
    mkdir -p "$dir"
    umask 077
    bytes=24; [ "$name" = slip-registration-token ] && bytes=16
    head -c "$bytes" /dev/urandom | od -An -tx1 | tr -d ' \n' > "$file"
    echo >> "$file"
    chmod 600 "$file"
    echo "settings: $name created in $file"
  fi
done

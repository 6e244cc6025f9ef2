#!/usr/bin/env bash
# Installs the Debian packages the project needs; skips what is already there.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build ccache mold pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev
  libsqlite3-dev sqlite3
  zlib1g-dev libminizip-dev libqpdf-dev libzint-dev libxlsxwriter-dev
  libssl-dev libxml2-dev libxmlsec1-dev xmlsec1
  libgtest-dev libgmock-dev libbenchmark-dev libzxing-dev libcpp-httplib-dev nlohmann-json3-dev curl
  poppler-utils fonts-dejavu-core
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when any is missing.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-translations-l10n
  libpq-dev postgresql-15 postgresql-15-orafce postgresql-plpython3-15 python3-pil
  libxlsxwriter-dev libtiff-dev libjpeg-dev libpng-dev libopenjp2-7-dev zlib1g-dev libssl-dev openssl
  libgtest-dev libgmock-dev googletest libbenchmark-dev libtiff-tools
  xvfb xauth xdotool imagemagick libvips-tools
  clang-format-14 clazy
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installerer manglende pakker: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# The server's Python language must be of the server's own version: asking for it alone would
# upgrade a server that is already installed (and running) along with it.
server=$(dpkg-query -W -f='${Version}' postgresql-15 2>/dev/null || true)
for i in "${!missing[@]}"; do
  if [ "${missing[$i]}" = postgresql-plpython3-15 ] && [ -n "$server" ]; then
    missing[$i]="postgresql-plpython3-15=$server"
  fi
done
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

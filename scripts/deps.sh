#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the programs need.
# Does nothing when all of them are there; updates the package lists only when not.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-multimedia-dev
  libopenjp2-7-dev libturbojpeg0-dev libjpeg62-turbo-dev libcurl4-openssl-dev libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsecret-1-dev
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 fonts-wqy-microhei
  python3 ffmpeg libopenjp2-tools libjpeg-turbo-progs xvfb iproute2
  poppler-utils pulseaudio pulseaudio-utils openssl ca-certificates xdotool
  dbus-daemon dbus-bin gnome-keyring libsecret-tools locales
  clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14
)
# Callers may ask for more.
read -r -a extra <<<"${EXTRA_PACKAGES:-}"
packages+=("${extra[@]}")
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo=(sudo)
  else
    cat >&2 <<MSG
These Debian packages are missing and must be installed as root:

  ${missing[*]}

Either run this script again as root, or have an administrator run:

  apt-get update && apt-get install --no-install-recommends ${missing[*]}
MSG
    exit 1
  fi
fi

cat <<MSG
Installing ${#missing[@]} Debian packages that the build, the tests and the programs need:
  ${missing[*]}
On a fresh machine this downloads a few hundred megabytes and takes several minutes;
later runs skip this step.
MSG
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"

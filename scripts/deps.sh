#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing.
set -euo pipefail
packages=(
  cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libfreetype-dev libfontconfig-dev fonts-liberation2
)
# Independent tools the tests check our files and windows against.
if [ "${1:-}" = "--test" ]; then
  packages+=(netpbm imagemagick xvfb xauth x11-apps xdotool python3-ezdxf)
  # mac2unix, the referee of the line-end converter, and file(1).
  packages+=(dos2unix file)
  # A locale with a decimal comma, to show that files are written in the C locale whatever the user's.
  packages+=(locales-all)
  # A print queue that writes PDF files, Ghostscript to read them, and a clipboard reader.
  packages+=(cups printer-driver-cups-pdf ghostscript xclip)
  # The fuzz targets: clang and its libFuzzer runtime.
  packages+=(clang libclang-rt-dev)
  # The independent renderer our final images are held against.
  packages+=(povray)
fi
# Peers the benchmarks measure against (stb_image for the picture readers, Embree for rays, POV-Ray for
# final images).
if [ "${1:-}" = "--bench" ]; then
  packages+=(libstb-dev libembree-dev povray)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}"
fi

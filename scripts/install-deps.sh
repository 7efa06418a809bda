#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when they are all present.
set -euo pipefail

packages=(
  build-essential cmake ccache pkg-config
  qt6-base-dev libgl-dev libxcb1-dev
  zlib1g-dev libjpeg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  imagemagick gifsicle
  zip unzip p7zip-full libarchive-tools icoutils python3 pandoc unrtf poppler-utils
  xvfb xauth xdotool openbox x11-utils at-spi2-core dbus-daemon
  desktop-file-utils xdg-utils shared-mime-info libglib2.0-bin
  locales libc-l10n libicu-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The locales the suite runs under besides the default one: .ci/run runs it
# again under a decimal comma and translated system messages (de_DE) and
# under Turkish case rules for i and I (tr_TR); tests of the title order and
# of letter case run under the languages whose alphabets differ (Swedish,
# Czech, Turkish, French).
for locale in de_DE sv_SE cs_CZ tr_TR fr_FR; do
  if [ "$(LC_ALL=$locale.UTF-8 locale charmap 2>/dev/null)" != UTF-8 ]; then
    echo "Generating the locale $locale.UTF-8"
    $SUDO localedef -i "$locale" -f UTF-8 "$locale.UTF-8"
  fi
done

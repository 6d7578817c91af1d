#!/usr/bin/env bash
# Usage: with-window-fonts.sh PACKAGE FOLDER TEST [ARGS...]
# Runs TEST with exactly the fonts of PACKAGE, the package the window is laid out for: a
# fontconfig configuration in FOLDER that holds only their folder, whatever else the machine
# has. The fonts are looked up now, at each run, so that a package installed after the build
# was configured counts.
set -euo pipefail
package=$1 folder=$2
shift 2
font=$(dpkg-query -L "$package" 2>/dev/null | grep '/LiberationSans-Regular\.ttf$' | head -n 1) ||
    { echo "FAIL: $package is not installed (no LiberationSans-Regular.ttf): the window is laid out for its fonts" >&2; exit 1; }
mkdir -p "$folder"
cat >"$folder/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$(dirname "$font")</dir>
  <cachedir>$folder/cache</cachedir>
</fontconfig>
CONF
export FONTCONFIG_FILE=$folder/fonts.conf
exec "$@"

#!/usr/bin/env bash
# Usage: prefix.sh PREFIX LOCALES
# Makes the Wine prefix the Windows tests copy (making one takes many seconds, copying it a
# fraction of one) and the Unix locales they run Wine under, in folders of the build.
set -euo pipefail
prefix=$1 locales=$2

rm -rf "$prefix" "$locales"
mkdir -p "$locales"
# A Russian locale: Wine then takes code page 1251, not 1252, for the system's.
localedef -i ru_RU -f UTF-8 "$locales/ru_RU.UTF-8"

export WINEPREFIX=$prefix WINEDEBUG=-all LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
# No display: Wine's set-up then shows no progress window.
unset DISPLAY
wineboot --init
wineserver --wait
test -f "$prefix/system.reg"

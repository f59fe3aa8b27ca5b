#!/usr/bin/env bash
# Draws the main program's pictures (ribbon strips, application button, desktop icons) with
# ImageMagick. The PNGs are kept in the repository and embedded at build time; run this again
# only to change them: app/shell/resources/draw-images.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
ui="$here/../ui/resources"
mkdir -p "$ui"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
font=DejaVu-Sans-Bold

# tile <size> <colour> <text> <out>: a rounded square with a white label.
tile() {
  local s=$1 colour=$2 text=$3 out=$4
  local r=$((s / 5)) m=$((s - 1)) pt=$((s * 11 / 20))
  [ ${#text} -ge 2 ] && pt=$((s * 2 / 5))
  [ ${#text} -ge 3 ] && pt=$((s * 3 / 10))
  convert -size "${s}x${s}" xc:none -fill "$colour" -stroke "#00000040" \
    -draw "roundrectangle 0,0,$m,$m,$r,$r" -stroke none -fill white -font "$font" \
    -pointsize "$pt" -gravity center -annotate +0+0 "$text" \
    -define png:exclude-chunks=date,time -strip "$out"
}

# strip <size> <out> <colour:text>...: the tiles side by side.
strip() {
  local s=$1 out=$2
  shift 2
  local i=0 files=()
  for item in "$@"; do
    tile "$s" "${item%%:*}" "${item#*:}" "$work/t$i.png"
    files+=("$work/t$i.png")
    i=$((i + 1))
  done
  convert "${files[@]}" +append -define png:exclude-chunks=date,time -strip "$out"
}

blue="#1565c0"; green="#2e7d32"; orange="#e65100"; red="#c62828"; purple="#6a1b9a"
teal="#00838f"; grey="#546e7a"; brown="#6d4c41"
small=("$grey:N" "$red:-" "$green:E" "$orange:D" "$grey:?" "$blue:P" "$blue:A" "$grey:x"
       "$grey:T" "$blue:P" "$grey:G" "$grey:i" "$brown:L" "$brown:O" "$teal:Db" "$teal:G"
       "$teal:1" "$grey:" "$blue:S")
large=("$blue:+F" "$blue:+D" "$grey:" "$grey:" "$grey:" "$teal:>>" "$green:E" "$orange:D"
       "$red:Sh" "$green:SX" "$green:Z" "$grey:" "$grey:?" "$orange:New" "$green:@" "$grey:"
       "$brown:Op" "$grey:Opt" "$grey:" "$grey:" "$red:Lk" "$blue:PW" "$teal:Cl" "$purple:+N"
       "$purple:-N" "$purple:Ed" "$purple:N" "$purple:Ic" "$purple:De" "$blue:Lib" "$grey:**"
       "$grey:T" "$teal:Sh")
strip 16 "$ui/ribbon-small-16.png" "${small[@]}"
strip 20 "$ui/ribbon-small-20.png" "${small[@]}"
strip 32 "$ui/ribbon-large-32.png" "${large[@]}"
strip 40 "$ui/ribbon-large-40.png" "${large[@]}"
strip 48 "$ui/ribbon-large-48.png" "${large[@]}"
menu=("$blue:I" "$blue:B" "$grey:x" "$blue:R")
strip 16 "$ui/appmenu-16.png" "${menu[@]}"
strip 32 "$ui/appmenu-32.png" "${menu[@]}"
tile 45 "$green" "T2" "$ui/app-button-45.png"
tile 48 "$green" "T2" "$here/icon-app-48.png"
tile 48 "$blue" "t2p" "$here/icon-encrypted-48.png"
tile 48 "$grey" "tvf" "$here/icon-document-48.png"

#!/usr/bin/env bash
# Stages what the page's data package holds: package-resources.sh RESOURCES STAGE
# copies RESOURCES (what the desktop build made: the dex data, pictures, atlas, type icons)
# to STAGE/resources, but encodes its music as Ogg Vorbis (about a tenth of the WAV's size
# to carry to a phone; the app reads both), the pieces naming their .ogg clips.
# A clip already encoded from an unchanged WAV is kept.
set -euo pipefail
SRC=$(realpath "${1:?usage: package-resources.sh RESOURCES STAGE}")
DEST=$(realpath -m "${2:?usage: package-resources.sh RESOURCES STAGE}")/resources
command -v oggenc >/dev/null || { echo "oggenc is missing: apt-get install vorbis-tools" >&2; exit 1; }
mkdir -p "$DEST"
for entry in "$SRC"/*; do
  name=$(basename "$entry")
  [ "$name" = Music ] && continue
  rm -rf "${DEST:?}/$name"
  cp -R "$entry" "$DEST/$name"
done

encode() {  # encode WAV OGG
  oggenc -Q -q 5 -o "$2.part" "$1" && mv "$2.part" "$2"
}
export -f encode
(cd "$SRC/Music" && find . -name '*.wav' | sort) | while read -r wav; do
  ogg="$DEST/Music/${wav%.wav}.ogg"
  mkdir -p "$(dirname "$ogg")"
  if [ ! -f "$ogg" ] || [ "$SRC/Music/$wav" -nt "$ogg" ]; then printf '%s\0%s\0' "$SRC/Music/$wav" "$ogg"; fi
done | xargs -0 -r -n 2 -P "$(nproc)" bash -c 'encode "$@"' _
# The piece names its clips' files.
for piece in $(cd "$SRC/Music" && find . -name '*.json'); do
  sed 's/\.wav"/.ogg"/g' "$SRC/Music/$piece" > "$DEST/Music/$piece"
done

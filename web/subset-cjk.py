#!/usr/bin/python3
"""The browser's CJK face: the glyphs of Noto Sans CJK that the app's texts use and DejaVu
Sans lacks, cut out of Debian's fonts-noto-cjk with fonttools' subsetter.

subset-cjk.py OUT_DIR LATIN_DIR CJK_DIR SOURCE... : every SOURCE (a file or a folder of
.json and .po files) is read for its characters; OUT_DIR gets NotoSansCJK-Regular.otf.
One weight only: the bold one would add as much again to the download, so bold CJK text is
the regular face made bold by SDL_ttf (fonts_web.cpp).
"""
import json
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont


def strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, list):
        for v in value:
            yield from strings(v)
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from strings(v)


def characters(path):
    found = set()
    if os.path.isdir(path):
        for root, _, files in os.walk(path):
            for name in files:
                if name.endswith((".json", ".po")):
                    found |= characters(os.path.join(root, name))
        return found
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if path.endswith(".json"):
        for s in strings(json.loads(text)):
            found |= set(s)
    else:
        found |= set(text)
    return found


def main():
    out, latin_dir, cjk_dir, sources = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    used = set()
    for source in sources:
        used |= characters(source)
    # Fullwidth and halfwidth forms a player may type into the search come too.
    used |= {chr(c) for c in range(0xFF01, 0xFF5F)} | {chr(c) for c in range(0x3041, 0x3097)} | {chr(c) for c in range(0x30A1, 0x30FB)}
    os.makedirs(out, exist_ok=True)
    for weight in ("Regular",):
        # Characters either DejaVu Sans weight has are drawn from it.
        first = set(TTFont(os.path.join(latin_dir, "DejaVuSans.ttf")).getBestCmap()) & set(
            TTFont(os.path.join(latin_dir, "DejaVuSans-Bold.ttf")).getBestCmap())
        collection = TTCollection(os.path.join(cjk_dir, f"NotoSansCJK-{weight}.ttc"))
        face = collection.fonts[0]  # Noto Sans CJK JP
        cmap = face.getBestCmap()
        wanted = sorted(ord(c) for c in used if ord(c) not in first and ord(c) in cmap)
        options = subset.Options()
        options.layout_features = ["*"]
        options.name_IDs = ["*"]
        options.notdef_outline = False
        options.hinting = False
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=wanted)
        subsetter.subset(face)
        target = os.path.join(out, f"NotoSansCJK-{weight}.otf")
        face.save(target)
        print(f"{target}: {len(wanted)} characters, {os.path.getsize(target)} bytes")


if __name__ == "__main__":
    main()

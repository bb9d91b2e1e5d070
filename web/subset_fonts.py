#!/usr/bin/env python3
"""Cuts the interface's fonts down to the characters the game can show: printable ASCII (numbers
and names made at run time), every character of the game's texts (the content's scene and
interface files, the game's sources) and the typographic apostrophe and ellipsis. Kerning stays.
    subset_fonts.py OUT_DIR FONT... -- TEXT_FILE...     writes OUT_DIR/<font's name>
Needs fontTools (Debian's python3-fonttools)."""
import os
import sys

try:
    from fontTools import subset
except ImportError:
    sys.exit("subset_fonts.py: no fontTools for " + sys.executable + " (apt-get install python3-fonttools)")

ALWAYS = "".join(chr(c) for c in range(0x20, 0x7F)) + "\u2019\u2026"


def characters(paths):
    found = set(ALWAYS)
    for path in paths:
        try:
            with open(path, encoding="utf-8") as f:
                found.update(c for c in f.read() if c >= " " and c != "\x7f")
        except (OSError, UnicodeDecodeError) as e:
            sys.exit(f"subset_fonts.py: {path}: {e}")
    return found


def main():
    args = sys.argv[1:]
    if "--" not in args or len(args) < 3:
        sys.exit(__doc__)
    split = args.index("--")
    out, fonts, texts = args[0], args[1:split], args[split + 1:]
    wanted = characters(texts)
    options = subset.Options()
    options.legacy_kern = True  # stb_truetype kerns from the 'kern' table, not GPOS
    options.hinting = False     # the atlas is rasterised unhinted
    options.name_IDs = ["*"]
    options.drop_tables += ["FFTM"]  # a FontForge time stamp
    os.makedirs(out, exist_ok=True)
    for font_path in fonts:
        font = subset.load_font(font_path, options)
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=[ord(c) for c in wanted])
        subsetter.subset(font)
        target = os.path.join(out, os.path.basename(font_path))
        subset.save_font(font, target + ".part", options)
        os.replace(target + ".part", target)


if __name__ == "__main__":
    main()

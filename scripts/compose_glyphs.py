#!/usr/bin/env python3
"""Composes FONT_NORMAL's accented letters and heavy Greek letters from the pictures already in
textoverlay/src/glyphs.cpp and prints them as glyph-sheet bands, to be pasted into the source
once and touched up by hand there. The source's pictures are what the library uses; this script
is only how most of them were first laid out.

    python3 scripts/compose_glyphs.py > composed-bands.txt

Accented lowercase letters keep their body (rows 2 to 9) and take the accent in the two rows
above. Accented capitals are squeezed from 11 rows to 8 by dropping repeated rows, so that the
accent fits above them in the 13-row glyph box. Greek lowercase letters are FONT_GREEK's
one-pixel letters with each stroke widened by a pixel, to match FONT_NORMAL's weight, and
raised by a row onto FONT_NORMAL's baseline."""
import pathlib
import re
import sys

SOURCE = pathlib.Path(__file__).resolve().parent.parent / "textoverlay/src/glyphs.cpp"
HEIGHT = 13
PITCH = 9


def read_sheet(name):
    text = SOURCE.read_text(encoding="utf-8")
    body = re.search(name + r' = R"glyphs\(\n(.*?)\n\)glyphs"', text, re.S).group(1)
    lines = body.split("\n")
    glyphs = {}
    i = 0
    while i < len(lines):
        if not lines[i].strip():
            i += 1
            continue
        caption = lines[i]
        rows = lines[i + 1:i + 1 + HEIGHT]
        for slot in range(0, len(caption), PITCH):
            glyphs[caption[slot]] = [row[slot:slot + 8] for row in rows]
        i += 1 + HEIGHT
    return glyphs


# Accents, two rows each, top row first.
ACCENTS = {
    "grave": ["..##....", "...##..."],
    "acute": ["....##..", "...##..."],
    "circumflex": ["..####..", ".##..##."],
    "tilde": [".###.##.", "##.###.."],
    "diaeresis": [".##..##.", ".##..##."],
}
RING = ["...##...", "..#..#..", "...##..."]
CEDILLA = ["....##..", "..###..."]

LETTERS = {
    "À": ("A", "grave"), "Á": ("A", "acute"), "Â": ("A", "circumflex"), "Ã": ("A", "tilde"),
    "Ä": ("A", "diaeresis"), "Å": ("A", "ring"), "Ç": ("C", "cedilla"),
    "È": ("E", "grave"), "É": ("E", "acute"), "Ê": ("E", "circumflex"), "Ë": ("E", "diaeresis"),
    "Ì": ("I", "grave"), "Í": ("I", "acute"), "Î": ("I", "circumflex"), "Ï": ("I", "diaeresis"),
    "Ñ": ("N", "tilde"), "Ò": ("O", "grave"), "Ó": ("O", "acute"), "Ô": ("O", "circumflex"),
    "Õ": ("O", "tilde"), "Ö": ("O", "diaeresis"), "Ù": ("U", "grave"), "Ú": ("U", "acute"),
    "Û": ("U", "circumflex"), "Ü": ("U", "diaeresis"), "Ý": ("Y", "acute"),
    "à": ("a", "grave"), "á": ("a", "acute"), "â": ("a", "circumflex"), "ã": ("a", "tilde"),
    "ä": ("a", "diaeresis"), "å": ("a", "ring"), "ç": ("c", "cedilla"),
    "è": ("e", "grave"), "é": ("e", "acute"), "ê": ("e", "circumflex"), "ë": ("e", "diaeresis"),
    "ì": ("ı", "grave"), "í": ("ı", "acute"), "î": ("ı", "circumflex"), "ï": ("ı", "diaeresis"),
    "ñ": ("n", "tilde"), "ò": ("o", "grave"), "ó": ("o", "acute"), "ô": ("o", "circumflex"),
    "õ": ("o", "tilde"), "ö": ("o", "diaeresis"), "ù": ("u", "grave"), "ú": ("u", "acute"),
    "û": ("u", "circumflex"), "ü": ("u", "diaeresis"), "ý": ("y", "acute"), "ÿ": ("y", "diaeresis"),
}

# Greek capitals drawn like Latin ones.
GREEK_LIKE_LATIN = {
    "Α": "A", "Β": "B", "Ε": "E", "Ζ": "Z", "Η": "H", "Ι": "I", "Κ": "K", "Μ": "M", "Ν": "N",
    "Ο": "O", "Ρ": "P", "Τ": "T", "Υ": "Y", "Χ": "X",
}
# Greek lowercase letters and the FONT_GREEK key that draws them.
GREEK_LOWER = {
    "α": "a", "β": "b", "γ": "g", "δ": "d", "ε": "e", "ζ": "z", "η": "h", "θ": "q", "ι": "i",
    "κ": "k", "λ": "l", "μ": "m", "ν": "n", "ξ": "x", "π": "p", "ρ": "r", "σ": "s",
    "τ": "t", "υ": "u", "φ": "f", "χ": "c", "ψ": "y", "ω": "w",
}


def squeeze(rows, wanted):
    """Drops repeated rows from a capital's body until `wanted` rows are left, longest runs
    first, nearest the middle on ties."""
    rows = list(rows)
    while len(rows) > wanted:
        best = None
        for i in range(1, len(rows)):
            if rows[i] != rows[i - 1]:
                continue
            run = 1
            j = i
            while j > 0 and rows[j - 1] == rows[i]:
                run += 1
                j -= 1
            k = i
            while k + 1 < len(rows) and rows[k + 1] == rows[i]:
                run += 1
                k += 1
            key = (run, -abs(i - len(rows) / 2))
            if best is None or key > best[0]:
                best = (key, i)
        if best is None:
            break
        del rows[best[1]]
    return rows


def accented(base_glyph, accent, capital):
    glyph = ["........"] * HEIGHT
    if capital:
        body = squeeze(base_glyph[0:11], 8)
        glyph[3:3 + len(body)] = body
        glyph[11:13] = base_glyph[11:13]
        marks = RING if accent == "ring" else ACCENTS.get(accent)
        if accent == "ring":
            glyph[0:3] = RING
        elif accent == "cedilla":
            glyph = list(base_glyph)
            glyph[11:13] = CEDILLA
        else:
            glyph[0:2] = marks
    else:
        glyph = list(base_glyph)
        if accent == "ring":
            glyph[1:4] = RING
        elif accent == "cedilla":
            glyph[11:13] = CEDILLA
        else:
            glyph[1:3] = ACCENTS[accent]
    return glyph


def widened(rows):
    """Each stroke a pixel wider, to the right, or to the left where the right edge is used."""
    out = []
    use_left = any(row[7] == "#" for row in rows)
    for row in rows:
        bits = [c == "#" for c in row]
        wide = list(bits)
        for i, on in enumerate(bits):
            if on:
                neighbour = i - 1 if use_left else i + 1
                if 0 <= neighbour < 8:
                    wide[neighbour] = True
        out.append("".join("#" if b else "." for b in wide))
    return out


def band(items):
    lines = []
    for start in range(0, len(items), 8):
        chunk = items[start:start + 8]
        lines.append(" ".join(name.ljust(8) for name, _ in chunk).rstrip())
        for row in range(HEIGHT):
            lines.append(" ".join(glyph[row] for _, glyph in chunk))
        lines.append("")
    return "\n".join(lines)


def main():
    normal = read_sheet("normalSheet")
    greek = read_sheet("greekLowercaseSheet")
    dotless = list(normal["i"])
    dotless[2] = "........"
    normal["ı"] = dotless
    latin = [(ch, accented(normal[base], accent, base.isupper())) for ch, (base, accent)
             in LETTERS.items()]
    greek_capitals = [(ch, normal[base]) for ch, base in GREEK_LIKE_LATIN.items()]
    greek_lower = [(ch, widened(greek[key])[1:] + ["........"]) for ch, key in GREEK_LOWER.items()]
    greek_lower.append(("ο", normal["o"]))
    sys.stdout.write(band(latin) + "\n" + band(greek_capitals) + "\n" + band(greek_lower))


if __name__ == "__main__":
    main()

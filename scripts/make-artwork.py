#!/usr/bin/env python3
"""Draws Brakkum2's four editor bitmaps and writes them as BMP files.

    scripts/make-artwork.py [OUTDIR]          (default: src/brakkum2/res)
    scripts/make-artwork.py --check [DIR]     exit 1 unless DIR holds exactly
                                              what this script draws

  knob-mask.bmp   resource 101   24 x 24, 8 bits per pixel with a palette
  background.bmp  resource 102  329 x 594, 24 bits per pixel
  switch.bmp      resource 103   25 x 34, 24 bits per pixel (two frames)
  knob-strip.bmp  resource 104   24 x 1536, 32 bits per pixel (64 frames)

Everything is computed from the tables below with integer-exact
supersampling, so a run writes the same bytes every time; the generated
files are committed beside src/brakkum2/res/Brakkum2.rc.
"""

import math
import os
import struct
import sys

# --- Editor layout (the control grid of Drum2Editor) ------------------------
WIDTH, HEIGHT = 329, 594
KNOB = 24
SWITCH_W, SWITCH_H = 25, 17
COLUMNS = 6
KNOB_X = [91 + 41 * c for c in range(COLUMNS)]
SWITCH_X = [90 + 41 * c for c in range(COLUMNS)]
SWITCH_Y = 319
SWITCH_ROW = 7
# Column panels: (left, right), both inclusive.
PANELS = [(82, 122), (123, 163), (164, 204), (205, 245), (246, 286), (287, 328)]
# Row captions, one per parameter slot.
CAPTIONS = ["PITCH", "MOD DEPTH", "MOD RATE", "DECAY", "VOLUME", "DECAY", "VOLUME",
            "LO / HI PASS", "CUT", "RES", "CRUSH", "REVERB", "PAN", "VOLUME"]
# Group bands: (name, top, bottom), both inclusive.
GROUPS = [("TONE", 20, 225), ("NOISE", 226, 307), ("FILTER", 308, 430),
          ("EFFECTS", 431, 512), ("MASTER", 513, 593)]
TITLE = "GV'S BRAKKUM2"


def knob_y(row):
    return 29 + 41 * row


def row_centre(row):
    """Vertical centre of a row's controls (twice the value, to stay whole)."""
    if row == SWITCH_ROW:
        return 2 * SWITCH_Y + SWITCH_H - 1
    return 2 * knob_y(row) + KNOB - 1


# --- Knob mask: black columns per row (rows 12 to 23 mirror rows 11 to 0) ---
MASK_SPANS_TOP = [(9, 14), (6, 17), (5, 18), (4, 19), (3, 20), (2, 21),
                  (1, 22), (1, 22), (1, 22), (0, 23), (0, 23), (0, 23)]
MASK_SPANS = MASK_SPANS_TOP + MASK_SPANS_TOP[::-1]


def in_mask(x, y):
    left, right = MASK_SPANS[y]
    return left <= x <= right


# --- Colours ----------------------------------------------------------------
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
LABEL_AREA = (30, 27, 28)
SEPARATOR = (118, 104, 104)
CAPTION = (236, 232, 228)
PANEL_SHADES = [(98, 20, 24), (84, 14, 18)]
HOLE = (16, 6, 7)

# --- Fonts: capitals as rows of '#' and '.' ---------------------------------
# 5 x 7 for the title and the group names.
FONT_LARGE = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "N": ["#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "'": ["#", "#", "#", ".", ".", ".", "."],
    " ": ["...", "...", "...", "...", "...", "...", "..."],
}

# 5 rows, variable width, for the row captions, column numbers and switch.
FONT_SMALL = {
    "A": [".##.", "#..#", "####", "#..#", "#..#"],
    "B": ["###.", "#..#", "###.", "#..#", "###."],
    "C": [".###", "#...", "#...", "#...", ".###"],
    "D": ["###.", "#..#", "#..#", "#..#", "###."],
    "E": ["####", "#...", "###.", "#...", "####"],
    "H": ["#..#", "#..#", "####", "#..#", "#..#"],
    "I": ["###", ".#.", ".#.", ".#.", "###"],
    "L": ["#...", "#...", "#...", "#...", "####"],
    "M": ["#...#", "##.##", "#.#.#", "#...#", "#...#"],
    "N": ["#..#", "##.#", "#.##", "#..#", "#..#"],
    "O": [".##.", "#..#", "#..#", "#..#", ".##."],
    "P": ["###.", "#..#", "###.", "#...", "#..."],
    "R": ["###.", "#..#", "###.", "#.#.", "#..#"],
    "S": [".###", "#...", ".##.", "...#", "###."],
    "T": ["###", ".#.", ".#.", ".#.", ".#."],
    "U": ["#..#", "#..#", "#..#", "#..#", ".##."],
    "V": ["#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "Y": ["#...#", ".#.#.", "..#..", "..#..", "..#.."],
    "1": [".#", "##", ".#", ".#", ".#"],
    "2": ["##.", "..#", ".#.", "#..", "###"],
    "3": ["##.", "..#", ".#.", "..#", "##."],
    "4": ["#.#", "#.#", "###", "..#", "..#"],
    "5": ["###", "#..", "##.", "..#", "##."],
    "6": [".##", "#..", "###", "#.#", "###"],
    "/": ["..#", "..#", ".#.", "#..", "#.."],
    " ": ["..", "..", "..", "..", ".."],
}


def text_width(font, text):
    return sum(len(font[ch][0]) for ch in text) + len(text) - 1


def text_pixels(font, text):
    """(dx, dy) of every set pixel of text written left to right from (0, 0)."""
    pixels = []
    x = 0
    for ch in text:
        glyph = font[ch]
        for dy, row in enumerate(glyph):
            for dx, cell in enumerate(row):
                if cell == "#":
                    pixels.append((x + dx, dy))
        x += len(glyph[0]) + 1
    return pixels


# --- Images -----------------------------------------------------------------
class Image:
    def __init__(self, width, height, colour=BLACK):
        self.width = width
        self.height = height
        self.pixels = [[colour] * width for _ in range(height)]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def get(self, x, y):
        return self.pixels[y][x]

    def fill(self, left, top, right, bottom, colour):
        """Fills the inclusive rectangle."""
        for y in range(max(top, 0), min(bottom, self.height - 1) + 1):
            row = self.pixels[y]
            for x in range(max(left, 0), min(right, self.width - 1) + 1):
                row[x] = colour

    def text(self, font, text, x, y, colour, scale=1):
        for dx, dy in text_pixels(font, text):
            self.fill(x + dx * scale, y + dy * scale, x + dx * scale + scale - 1, y + dy * scale + scale - 1, colour)

    def text_upwards(self, font, text, x, bottom, colour):
        """Text turned a quarter to the left: it reads from bottom to top,
        the first character's baseline side at x + glyph height - 1."""
        rows = len(font[text[0]])
        for dx, dy in text_pixels(font, text):
            self.set(x + dy, bottom - dx, colour)
        return rows


def mix(a, b, t):
    """a blended towards b by t (0..1), rounded to whole units."""
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def scale_colour(c, f):
    return tuple(max(0, min(255, int(round(v * f)))) for v in c)


def clamp(v, low, high):
    return max(low, min(high, v))


# 4 x 4 sample points per pixel, at the centres of a regular grid.
SAMPLES = [((i + 0.5) / 4.0, (j + 0.5) / 4.0) for j in range(4) for i in range(4)]


def coverage(x, y, inside):
    """Fraction of pixel (x, y) whose sample points satisfy inside(px, py)."""
    return sum(1 for sx, sy in SAMPLES if inside(x + sx, y + sy)) / len(SAMPLES)


# --- Knob strip (104) ---------------------------------------------------------
FRAMES = 64
CENTRE = 12.0        # disc centre in frame coordinates (pixel edges)
BODY_RADIUS = 10.6   # the green knob; the mask's disc reaches about 12
RIM_WIDTH = 1.6      # darker bevel at the knob's edge
POINTER_FROM = 2.6
POINTER_TO = 9.4
POINTER_HALF_WIDTH = 0.85
SWEEP_DEGREES = 140.0

KNOB_DARK = (10, 58, 24)
KNOB_BASE = (34, 150, 62)
KNOB_LIGHT = (150, 236, 150)
POINTER = (255, 255, 255)


def pointer_angle(frame):
    """Clockwise from straight up, in radians."""
    return math.radians(-SWEEP_DEGREES + 2.0 * SWEEP_DEGREES * frame / (FRAMES - 1))


def knob_body_colour(px, py):
    """Colour of the lit dome at a point inside the body."""
    dx, dy = px - CENTRE, py - CENTRE
    r = math.hypot(dx, dy) / BODY_RADIUS
    nz = math.sqrt(max(0.0, 1.0 - r * r))
    # Light from the upper left.
    lx, ly, lz = -0.45, -0.55, 0.70
    norm = math.sqrt(lx * lx + ly * ly + lz * lz)
    lambert = max(0.0, (dx / BODY_RADIUS * lx + dy / BODY_RADIUS * ly + nz * lz) / norm)
    colour = mix(KNOB_DARK, KNOB_BASE, clamp(lambert * 1.25, 0.0, 1.0))
    if lambert > 0.85:
        colour = mix(colour, KNOB_LIGHT, (lambert - 0.85) / 0.15 * 0.6)
    if math.hypot(dx, dy) > BODY_RADIUS - RIM_WIDTH:
        colour = scale_colour(colour, 0.62)
    return colour


def knob_frame(frame):
    image = Image(KNOB, KNOB)
    angle = pointer_angle(frame)
    ux, uy = math.sin(angle), -math.cos(angle)

    def on_pointer(px, py):
        dx, dy = px - CENTRE, py - CENTRE
        along = dx * ux + dy * uy
        across = abs(dx * uy - dy * ux)
        return POINTER_FROM <= along <= POINTER_TO and across <= POINTER_HALF_WIDTH

    def on_body(px, py):
        return math.hypot(px - CENTRE, py - CENTRE) <= BODY_RADIUS

    for y in range(KNOB):
        for x in range(KNOB):
            if not in_mask(x, y):
                continue  # stays black: ORed over the background, it changes nothing
            total = [0.0, 0.0, 0.0]
            for sx, sy in SAMPLES:
                px, py = x + sx, y + sy
                if on_pointer(px, py):
                    c = POINTER
                elif on_body(px, py):
                    c = knob_body_colour(px, py)
                else:
                    c = BLACK
                for i in range(3):
                    total[i] += c[i]
            image.set(x, y, tuple(int(round(v / len(SAMPLES))) for v in total))
    return image


def knob_strip():
    strip = Image(KNOB, KNOB * FRAMES)
    for frame in range(FRAMES):
        picture = knob_frame(frame)
        for y in range(KNOB):
            strip.pixels[frame * KNOB + y] = list(picture.pixels[y])
    return strip


# --- Knob mask (101) ------------------------------------------------------------
def knob_mask():
    image = Image(KNOB, KNOB, WHITE)
    for y in range(KNOB):
        for x in range(KNOB):
            if in_mask(x, y):
                image.set(x, y, BLACK)
    return image


# --- Switch (103) -----------------------------------------------------------------
SWITCH_BORDER = (12, 12, 13)
SWITCH_BODY = (60, 60, 64)
SWITCH_TEXT = (196, 196, 200)
LAMP_LEFT, LAMP_RIGHT, LAMP_TOP, LAMP_BOTTOM = 8, 16, 1, 6  # window with its outline
LAMP_LIT = (255, 214, 30)
LAMP_LIT_CENTRE = (255, 250, 176)
LAMP_LIT_OUTLINE = (150, 96, 8)
LAMP_UNLIT = (112, 112, 108)


def switch_frame(lit):
    image = Image(SWITCH_W, SWITCH_H, SWITCH_BORDER)
    for y in range(1, SWITCH_H - 1):
        shade = 1.12 - 0.24 * (y - 1) / (SWITCH_H - 3)
        image.fill(1, y, SWITCH_W - 2, y, scale_colour(SWITCH_BODY, shade))
    image.fill(1, 1, SWITCH_W - 2, 1, (88, 88, 94))  # top edge catches the light
    outline = LAMP_LIT_OUTLINE if lit else BLACK
    image.fill(LAMP_LEFT, LAMP_TOP, LAMP_RIGHT, LAMP_BOTTOM, outline)
    for y in range(LAMP_TOP + 1, LAMP_BOTTOM):
        for x in range(LAMP_LEFT + 1, LAMP_RIGHT):
            if lit:
                # Brightest in the middle of the window.
                d = abs(x - (LAMP_LEFT + LAMP_RIGHT) / 2.0) / 3.5 + abs(y - (LAMP_TOP + LAMP_BOTTOM) / 2.0) / 2.0
                image.set(x, y, mix(LAMP_LIT_CENTRE, LAMP_LIT, clamp(d, 0.0, 1.0)))
            else:
                image.set(x, y, LAMP_UNLIT)
    label = "LP" if lit else "HP"
    image.text(FONT_SMALL, label, (SWITCH_W - text_width(FONT_SMALL, label)) // 2, 9, SWITCH_TEXT)
    return image


def switch_bitmap():
    image = Image(SWITCH_W, 2 * SWITCH_H)
    for index, picture in enumerate((switch_frame(True), switch_frame(False))):
        for y in range(SWITCH_H):
            image.pixels[index * SWITCH_H + y] = list(picture.pixels[y])
    return image


# --- Background (102) ---------------------------------------------------------------
def panel_colour(column, x, y):
    left, right = PANELS[column]
    base = PANEL_SHADES[column % 2]
    colour = scale_colour(base, 1.10 - 0.22 * y / (HEIGHT - 1))
    if x == left:
        colour = scale_colour(colour, 1.25)
    elif x == right:
        colour = scale_colour(colour, 0.70)
    return colour


def draw_knob_hole(image, kx, ky):
    """A dark hole under the knob with a sunken bevel around it."""
    cx, cy = kx + CENTRE, ky + CENTRE
    hole_radius = 11.0
    bevel_radius = 13.6
    for y in range(ky - 3, ky + KNOB + 3):
        for x in range(kx - 3, kx + KNOB + 3):
            here = image.get(x, y)

            def sample(px, py):
                d = math.hypot(px - cx, py - cy)
                if d <= hole_radius:
                    return HOLE
                if d <= bevel_radius:
                    # Shadow on the upper left edge, light on the lower right.
                    facing = ((px - cx) + (py - cy)) / (d * math.sqrt(2.0))
                    return scale_colour(here, 1.0 + 0.45 * facing)
                return here

            total = [0.0, 0.0, 0.0]
            for sx, sy in SAMPLES:
                c = sample(x + sx, y + sy)
                for i in range(3):
                    total[i] += c[i]
            image.set(x, y, tuple(int(round(v / len(SAMPLES))) for v in total))


def draw_switch_hole(image, sx, sy):
    """The black rectangle under a switch, with a one-pixel sunken frame."""
    left, top, right, bottom = sx - 1, sy - 1, sx + SWITCH_W, sy + SWITCH_H
    for x in range(left, right + 1):
        image.set(x, top, scale_colour(image.get(x, top), 0.55))
        image.set(x, bottom, scale_colour(image.get(x, bottom), 1.45))
    for y in range(top + 1, bottom):
        image.set(left, y, scale_colour(image.get(left, y), 0.55))
        image.set(right, y, scale_colour(image.get(right, y), 1.45))
    image.fill(sx, sy, sx + SWITCH_W - 1, sy + SWITCH_H - 1, BLACK)


def background():
    image = Image(WIDTH, HEIGHT, LABEL_AREA)

    # Title band.
    image.fill(0, 0, WIDTH - 1, 19, BLACK)
    image.text(FONT_LARGE, TITLE, 6, 3, WHITE, scale=2)

    # Column panels with their voice numbers above the first row.
    for column, (left, right) in enumerate(PANELS):
        for y in range(20, HEIGHT):
            for x in range(left, right + 1):
                image.set(x, y, panel_colour(column, x, y))
        number = str(column + 1)
        centre = KNOB_X[column] + KNOB // 2
        image.text(FONT_SMALL, number, centre - (text_width(FONT_SMALL, number) + 1) // 2, 21, CAPTION)

    # Group bands: the name upwards at the top of the band, a separator at its end.
    for name, top, bottom in GROUPS:
        height = len(FONT_LARGE[name[0]])
        image.text_upwards(FONT_LARGE, name, (20 - height) // 2, top + 3 + text_width(FONT_LARGE, name) - 1, WHITE)
        image.fill(0, bottom - 1, WIDTH - 1, bottom, SEPARATOR)

    # Row captions, left-aligned, centred on their row.
    for row, caption in enumerate(CAPTIONS):
        rows = len(FONT_SMALL[caption[0]])
        top = (row_centre(row) - (rows - 1)) // 2
        image.text(FONT_SMALL, caption, 22, top, CAPTION)

    # Holes under the controls.
    for column in range(COLUMNS):
        for row in range(len(CAPTIONS)):
            if row == SWITCH_ROW:
                draw_switch_hole(image, SWITCH_X[column], SWITCH_Y)
            else:
                draw_knob_hole(image, KNOB_X[column], knob_y(row))
    return image


# --- BMP writing --------------------------------------------------------------------
def bmp_bytes(image, bits, palette=None):
    """A bottom-up BI_RGB bitmap file of 8 (with palette), 24 or 32 bits per pixel."""
    rows = []
    for y in range(image.height - 1, -1, -1):
        row = bytearray()
        for x in range(image.width):
            r, g, b = image.get(x, y)
            if bits == 8:
                row.append(palette.index((r, g, b)))
            elif bits == 24:
                row += bytes((b, g, r))
            else:
                row += bytes((b, g, r, 0))
        row += b"\0" * (-len(row) % 4)
        rows.append(bytes(row))
    pixels = b"".join(rows)
    colours = palette or []
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, image.width, image.height, 1, bits, 0, len(pixels), 2835, 2835,
                       len(colours), len(colours))
    return header + info + table + pixels


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    args = sys.argv[1:]
    check = bool(args) and args[0] == "--check"
    if check:
        args = args[1:]
    out = args[0] if args else os.path.join(here, "..", "src", "brakkum2", "res")
    files = {
        "knob-mask.bmp": bmp_bytes(knob_mask(), 8, palette=[BLACK, WHITE]),
        "background.bmp": bmp_bytes(background(), 24),
        "switch.bmp": bmp_bytes(switch_bitmap(), 24),
        "knob-strip.bmp": bmp_bytes(knob_strip(), 32),
    }
    if check:
        stale = []
        for name, data in files.items():
            path = os.path.join(out, name)
            if not os.path.exists(path) or open(path, "rb").read() != data:
                stale.append(path)
        for path in stale:
            print(f"{os.path.relpath(path)} differs from what scripts/make-artwork.py draws")
        if stale:
            sys.exit(1)
        print(f"{len(files)} bitmaps in {os.path.relpath(out)} are up to date")
        return
    os.makedirs(out, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print(f"{os.path.relpath(os.path.join(out, name))}: {len(data)} bytes")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Draws the graphics of Storemill's default template set and its branding badge.

Every picture is drawn from simple shapes: lettering uses a small stroke font
defined below, so no font files are needed. Shapes are drawn at several times
the final size and reduced, which gives smooth edges; anti-aliased edges of
shapes with transparent surroundings are blended into white, the colour of the
pages' content area. The output is the same, byte for byte, on every run.

Usage: draw_template_graphics.py --templates DIR --logo FILE
"""

import argparse
import math
import os

from PIL import Image, ImageChops, ImageDraw

SUPERSAMPLE = 8
MATTE = (255, 255, 255)


# --------------------------------------------------------------------------
# Stroke font: capital letters on a grid 10 units tall (0 is the cap line,
# 10 the base line). Each glyph is (width, [polyline, ...]).

def arc(cx, cy, rx, ry, a0, a1, steps=None):
    """Points on an ellipse from angle a0 to a1 (degrees, counter-clockwise, y up)."""
    if steps is None:
        steps = max(6, int(abs(a1 - a0) / 7.5))
    pts = []
    for i in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * i / steps)
        pts.append((cx + rx * math.cos(a), cy - ry * math.sin(a)))
    return pts


def _glyphs():
    g = {}
    g["A"] = (6.4, [[(0, 10), (3.2, 0), (6.4, 10)], [(1.15, 6.5), (5.25, 6.5)]])
    g["B"] = (5.9, [[(0, 10), (0, 0), (3.2, 0)] + arc(3.2, 2.5, 2.4, 2.5, 90, -90) + [(0, 5)],
                    [(0, 5), (3.5, 5)] + arc(3.5, 7.5, 2.4, 2.5, 90, -90) + [(0, 10)]])
    g["C"] = (5.8, [arc(3.3, 5, 3.3, 5, 42, 318)])
    g["D"] = (6.0, [[(2.2, 0), (0, 0), (0, 10), (2.2, 10)] + arc(2.2, 5, 3.8, 5, -90, 90)])
    g["E"] = (5.2, [[(5.2, 0), (0, 0), (0, 10), (5.2, 10)], [(0, 5), (4.4, 5)]])
    g["F"] = (5.0, [[(5.0, 0), (0, 0), (0, 10)], [(0, 5), (4.2, 5)]])
    g["G"] = (6.4, [arc(3.3, 5, 3.3, 5, 42, 360) + [(3.7, 5.2)]])
    g["H"] = (5.8, [[(0, 0), (0, 10)], [(5.8, 0), (5.8, 10)], [(0, 5), (5.8, 5)]])
    g["I"] = (0.0, [[(0, 0), (0, 10)]])
    g["J"] = (4.6, [[(4.6, 0), (4.6, 7.4)] + arc(2.3, 7.4, 2.3, 2.6, 0, -165)])
    g["K"] = (5.6, [[(0, 0), (0, 10)], [(5.4, 0), (0, 6.3)], [(1.9, 4.1), (5.6, 10)]])
    g["L"] = (4.8, [[(0, 0), (0, 10), (4.8, 10)]])
    g["M"] = (7.4, [[(0, 10), (0, 0), (3.7, 7.0), (7.4, 0), (7.4, 10)]])
    g["N"] = (5.8, [[(0, 10), (0, 0), (5.8, 10), (5.8, 0)]])
    g["O"] = (7.0, [arc(3.5, 5, 3.5, 5, 0, 360)])
    g["P"] = (5.4, [[(0, 10), (0, 0), (3.0, 0)] + arc(3.0, 2.75, 2.4, 2.75, 90, -90) + [(0, 5.5)]])
    g["Q"] = (7.0, [arc(3.5, 5, 3.5, 5, 0, 360), [(4.3, 7.3), (7.1, 10.3)]])
    g["R"] = (5.6, [[(0, 10), (0, 0), (3.0, 0)] + arc(3.0, 2.75, 2.4, 2.75, 90, -90) + [(0, 5.5)],
                    [(2.9, 5.5), (5.6, 10)]])
    g["S"] = (5.4, [arc(2.7, 2.5, 2.6, 2.5, 28, 270) + arc(2.7, 7.5, 2.7, 2.5, 90, -152)[1:]])
    g["T"] = (6.0, [[(0, 0), (6.0, 0)], [(3.0, 0), (3.0, 10)]])
    g["U"] = (5.8, [[(0, 0), (0, 7.1)] + arc(2.9, 7.1, 2.9, 2.9, 180, 360) + [(5.8, 0)]])
    g["V"] = (6.4, [[(0, 0), (3.2, 10), (6.4, 0)]])
    g["W"] = (9.0, [[(0, 0), (2.2, 10), (4.5, 1.6), (6.8, 10), (9.0, 0)]])
    g["X"] = (6.0, [[(0, 0), (6.0, 10)], [(6.0, 0), (0, 10)]])
    g["Y"] = (6.2, [[(0, 0), (3.1, 5.2), (6.2, 0)], [(3.1, 5.2), (3.1, 10)]])
    g["Z"] = (5.8, [[(0, 0), (5.8, 0), (0, 10), (5.8, 10)]])
    g["!"] = (0.0, [[(0, 0), (0, 6.6)], [(0, 10), (0, 10)]])
    g["."] = (0.0, [[(0, 10), (0, 10)]])
    g["-"] = (3.6, [[(0, 5.6), (3.6, 5.6)]])
    return g


GLYPHS = _glyphs()
SPACE_WIDTH = 3.4


def text_width(text, cap, stroke=1.9, tracking=1.5):
    """Width in pixels of text drawn with cap height cap."""
    unit = cap / 10.0
    total = 0.0
    for i, ch in enumerate(text):
        if ch == " ":
            total += SPACE_WIDTH * unit
            continue
        total += GLYPHS[ch][0] * unit
        if i + 1 < len(text):
            total += (stroke + tracking) * unit
    return total + stroke * unit


# --------------------------------------------------------------------------
# Drawing surface: an RGB picture over the white matte plus a coverage mask,
# both at SUPERSAMPLE times the final size.

class Canvas:
    def __init__(self, width, height, background=None, ss=SUPERSAMPLE):
        self.width, self.height, self.ss = width, height, ss
        size = (width * ss, height * ss)
        self.rgb = Image.new("RGBA", size, MATTE + (255,))
        self.coverage = Image.new("L", size, 0)
        if background is not None:
            self.rgb.paste(background + (255,), (0, 0) + size)
            self.coverage.paste(255, (0, 0) + size)

    def s(self, v):
        return v * self.ss

    def mask(self):
        return Image.new("L", self.rgb.size, 0)

    def paint(self, colour, mask, opacity=1.0, covers=True):
        """Lays colour over the picture wherever mask is set."""
        if opacity < 1.0:
            mask = mask.point(lambda a: int(round(a * opacity)))
        layer = Image.new("RGBA", self.rgb.size, colour + (0,))
        layer.putalpha(mask)
        self.rgb = Image.alpha_composite(self.rgb, layer)
        if covers:
            self.coverage = Image.composite(Image.new("L", self.rgb.size, 255), self.coverage, mask)

    def paint_image(self, image, mask):
        layer = image.convert("RGBA")
        layer.putalpha(mask)
        self.rgb = Image.alpha_composite(self.rgb, layer)
        self.coverage = Image.composite(Image.new("L", self.rgb.size, 255), self.coverage, mask)

    # shapes, in final-pixel coordinates -----------------------------------

    def rounded_mask(self, box, radius):
        m = self.mask()
        x0, y0, x1, y1 = (self.s(v) for v in box)
        ImageDraw.Draw(m).rounded_rectangle((x0, y0, x1 - 1, y1 - 1), radius=self.s(radius), fill=255)
        return m

    def ellipse_mask(self, cx, cy, r):
        m = self.mask()
        ImageDraw.Draw(m).ellipse((self.s(cx - r), self.s(cy - r), self.s(cx + r), self.s(cy + r)), fill=255)
        return m

    def polygon_mask(self, points):
        m = self.mask()
        ImageDraw.Draw(m).polygon([(self.s(x), self.s(y)) for x, y in points], fill=255)
        return m

    def strokes_mask(self, polylines, width, mask=None):
        """Round-capped, round-joined strokes; width in pixels."""
        m = mask if mask is not None else self.mask()
        d = ImageDraw.Draw(m)
        w = self.s(width)
        r = w / 2.0
        for line in polylines:
            pts = [(self.s(x), self.s(y)) for x, y in line]
            for a, b in zip(pts, pts[1:]):
                d.line([a, b], fill=255, width=max(1, int(round(w))))
            for x, y in pts:
                d.ellipse((x - r, y - r, x + r, y + r), fill=255)
        return m

    def text_mask(self, text, x, y, cap, stroke=1.9, tracking=1.5):
        """Text with its cap line at y and its left edge at x."""
        unit = cap / 10.0
        pen = x + stroke * unit / 2.0
        polylines = []
        for ch in text:
            if ch == " ":
                pen += SPACE_WIDTH * unit
                continue
            width, lines = GLYPHS[ch]
            for line in lines:
                polylines.append([(pen + px * unit, y + py * unit) for px, py in line])
            pen += (width + stroke + tracking) * unit
        return self.strokes_mask(polylines, stroke * unit)

    def vertical_gradient(self, top, bottom):
        img = Image.new("RGB", self.rgb.size)
        d = ImageDraw.Draw(img)
        h = img.size[1]
        for yy in range(h):
            t = yy / max(1, h - 1)
            d.line([(0, yy), (img.size[0], yy)], fill=mix(top, bottom, t))
        return img

    def horizontal_gradient(self, left, right):
        img = Image.new("RGB", self.rgb.size)
        d = ImageDraw.Draw(img)
        w = img.size[0]
        for xx in range(w):
            t = xx / max(1, w - 1)
            d.line([(xx, 0), (xx, img.size[1])], fill=mix(left, right, t))
        return img

    # output ------------------------------------------------------------------

    def save_gif(self, path, transparent=True):
        size = (self.width, self.height)
        rgb = self.rgb.convert("RGB").resize(size, Image.BOX)
        coverage = self.coverage.resize(size, Image.BOX)
        save_gif(rgb, coverage if transparent else None, path)


def darker(colour, t):
    return mix(colour, (0, 0, 0), t)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def hexrgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def save_gif(rgb, coverage, path):
    """Writes rgb as a GIF; pixels less than half covered become transparent."""
    colours = 255 if coverage is not None else 256
    pal = rgb.quantize(colors=colours, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
    palette = pal.getpalette()[: colours * 3]
    palette += [0] * (colours * 3 - len(palette))
    if coverage is not None:
        palette += list(MATTE)
        pal.putpalette(palette)
        clear = coverage.point(lambda a: 255 if a < 128 else 0)
        pal.paste(255, (0, 0) + rgb.size, clear)
        pal.save(path, "GIF", transparency=255, optimize=False)
    else:
        pal.putpalette(palette)
        pal.save(path, "GIF", optimize=False)


# --------------------------------------------------------------------------
# Icons, drawn as strokes inside a box of size s at (x, y).

def icon_cart(x, y, s):
    wheel = 0.075 * s
    lines = [[(x + 0.02 * s, y + 0.14 * s), (x + 0.2 * s, y + 0.14 * s), (x + 0.33 * s, y + 0.64 * s),
              (x + 0.84 * s, y + 0.64 * s), (x + 0.96 * s, y + 0.3 * s), (x + 0.25 * s, y + 0.3 * s)]]
    dots = [(x + 0.4 * s, y + 0.86 * s, wheel), (x + 0.78 * s, y + 0.86 * s, wheel)]
    return lines, dots


def icon_house(x, y, s):
    return [[(x + 0.04 * s, y + 0.5 * s), (x + 0.5 * s, y + 0.1 * s), (x + 0.96 * s, y + 0.5 * s)],
            [(x + 0.2 * s, y + 0.38 * s), (x + 0.2 * s, y + 0.92 * s), (x + 0.8 * s, y + 0.92 * s),
             (x + 0.8 * s, y + 0.38 * s)],
            [(x + 0.42 * s, y + 0.92 * s), (x + 0.42 * s, y + 0.66 * s), (x + 0.58 * s, y + 0.66 * s),
             (x + 0.58 * s, y + 0.92 * s)]], []


def icon_arrow_right(x, y, s):
    return [[(x + 0.08 * s, y + 0.5 * s), (x + 0.88 * s, y + 0.5 * s)],
            [(x + 0.56 * s, y + 0.18 * s), (x + 0.9 * s, y + 0.5 * s), (x + 0.56 * s, y + 0.82 * s)]], []


def icon_arrow_up(x, y, s):
    return [[(x + 0.5 * s, y + 0.92 * s), (x + 0.5 * s, y + 0.12 * s)],
            [(x + 0.16 * s, y + 0.44 * s), (x + 0.5 * s, y + 0.1 * s), (x + 0.84 * s, y + 0.44 * s)]], []


def icon_storefront(x, y, s):
    lines = [
        # awning
        [(x + 0.06 * s, y + 0.34 * s), (x + 0.16 * s, y + 0.1 * s), (x + 0.84 * s, y + 0.1 * s),
         (x + 0.94 * s, y + 0.34 * s)],
        [(x + 0.06 * s, y + 0.34 * s)] + arc(x + 0.16 * s, y + 0.34 * s, 0.1 * s, 0.09 * s, 180, 360)[1:]
        + arc(x + 0.38 * s, y + 0.34 * s, 0.12 * s, 0.09 * s, 180, 360)[1:]
        + arc(x + 0.62 * s, y + 0.34 * s, 0.12 * s, 0.09 * s, 180, 360)[1:]
        + arc(x + 0.84 * s, y + 0.34 * s, 0.1 * s, 0.09 * s, 180, 360)[1:],
        # walls and door
        [(x + 0.14 * s, y + 0.5 * s), (x + 0.14 * s, y + 0.92 * s), (x + 0.86 * s, y + 0.92 * s),
         (x + 0.86 * s, y + 0.5 * s)],
        [(x + 0.3 * s, y + 0.92 * s), (x + 0.3 * s, y + 0.62 * s), (x + 0.46 * s, y + 0.62 * s),
         (x + 0.46 * s, y + 0.92 * s)],
        [(x + 0.58 * s, y + 0.62 * s), (x + 0.74 * s, y + 0.62 * s), (x + 0.74 * s, y + 0.76 * s),
         (x + 0.58 * s, y + 0.76 * s), (x + 0.58 * s, y + 0.62 * s)],
    ]
    return lines, []


def icon_grid(x, y, s):
    lines = []
    for gx in (0.1, 0.56):
        for gy in (0.1, 0.56):
            x0, y0, x1, y1 = x + gx * s, y + gy * s, x + (gx + 0.34) * s, y + (gy + 0.34) * s
            lines.append([(x0, y0), (x1, y0), (x1, y1), (x0, y1), (x0, y0)])
    return lines, []


def icon_list(x, y, s):
    lines, dots = [], []
    for gy in (0.2, 0.5, 0.8):
        dots.append((x + 0.12 * s, y + gy * s, 0.07 * s))
        lines.append([(x + 0.32 * s, y + gy * s), (x + 0.94 * s, y + gy * s)])
    return lines, dots


def icon_tag(x, y, s):
    lines = [[(x + 0.08 * s, y + 0.12 * s), (x + 0.5 * s, y + 0.12 * s), (x + 0.92 * s, y + 0.54 * s),
              (x + 0.54 * s, y + 0.92 * s), (x + 0.08 * s, y + 0.5 * s), (x + 0.08 * s, y + 0.12 * s)],
             arc(x + 0.3 * s, y + 0.34 * s, 0.07 * s, 0.07 * s, 0, 360)]
    return lines, []


def draw_icon(canvas, icon, colour, stroke, opacity=1.0):
    lines, dots = icon
    m = canvas.strokes_mask(lines, stroke)
    d = ImageDraw.Draw(m)
    for cx, cy, r in dots:
        d.ellipse((canvas.s(cx - r), canvas.s(cy - r), canvas.s(cx + r), canvas.s(cy + r)), fill=255)
    canvas.paint(colour, m, opacity)


# --------------------------------------------------------------------------
# The pictures.

BLUE = hexrgb("1F5F8B")
BLUE_LIGHT = hexrgb("2F80B5")
ORANGE = hexrgb("E8833A")
ORANGE_DARK = hexrgb("C8682A")
GREEN = hexrgb("2E8B57")
GREEN_DARK = hexrgb("226B43")
SLATE = hexrgb("4F6475")
SLATE_DARK = hexrgb("3B4D5B")
RED = hexrgb("D9412B")
WHITE = (255, 255, 255)


def button(path, label, icon, top, bottom, border, height=28, cap=9, text=WHITE, radius=6):
    stroke = 1.9 if cap >= 9 else 2.0
    pad = round(height * 0.45)
    icon_size = round(height * 0.55) if icon else 0
    gap = round(cap * 0.6) if icon else 0
    width = int(math.ceil(pad + icon_size + gap + text_width(label, cap, stroke) + pad))
    c = Canvas(width, height)
    body = c.rounded_mask((0, 0, width, height), radius)
    c.paint_image(c.vertical_gradient(top, bottom), body)
    # a fine darker rim and a soft highlight along the top edge
    rim = Image.composite(body, Image.new("L", body.size, 0),
                          ImageChops.invert(c.rounded_mask((1, 1, width - 1, height - 1), radius - 1)))
    c.paint(border, rim)
    c.paint(WHITE, c.rounded_mask((2, 1.5, width - 2, height / 2), radius - 2), opacity=0.12)
    x = pad
    if icon:
        draw_icon(c, icon(x, (height - icon_size) / 2.0, icon_size), text, max(1.4, icon_size / 9.0))
        x += icon_size + gap
    c.paint(text, c.text_mask(label, x, (height - cap) / 2.0, cap, stroke))
    c.save_gif(path)


def badge_new(path):
    height, cap = 18, 8
    label = "NEW!"
    width = int(math.ceil(8 + text_width(label, cap, 2.0) + 8))
    c = Canvas(width, height)
    c.paint_image(c.vertical_gradient(mix(RED, WHITE, 0.12), RED), c.rounded_mask((0, 0, width, height), 9))
    c.paint(WHITE, c.text_mask(label, 8, (height - cap) / 2.0, cap, 2.0))
    c.save_gif(path)


def header(path, title, subtitle, icon, left, right):
    width, height = 936, 100
    c = Canvas(width, height)
    body = c.rounded_mask((0, 0, width, height), 10)
    c.paint_image(c.horizontal_gradient(left, right), body)
    # large soft circles on the right
    circles = ((width - 70, 10, 90, 0.10), (width - 160, 110, 70, 0.08), (width - 15, 95, 45, 0.10),
               (width - 240, -20, 45, 0.06))
    for cx, cy, r, o in circles:
        ring = Image.composite(c.ellipse_mask(cx, cy, r), Image.new("L", body.size, 0), body)
        c.paint(WHITE, ring, opacity=o)
    # accent rule along the bottom
    rule = c.rounded_mask((0, height - 5, width, height), 0)
    rule = Image.composite(rule, Image.new("L", body.size, 0), body)
    c.paint(ORANGE, rule)
    # icon in a light disc
    c.paint(WHITE, c.ellipse_mask(58, 48, 32), opacity=0.16)
    draw_icon(c, icon(38, 28, 40), WHITE, 3.0)
    c.paint(WHITE, c.text_mask(title, 112, 24, 26, 2.0, 1.6))
    c.paint(WHITE, c.text_mask(subtitle, 114, 62, 10, 2.0, 2.2), opacity=0.85)
    c.save_gif(path)


def background(path, base, ink, pattern):
    size = 64
    c = Canvas(size, size, background=base)
    m = c.mask()
    d = ImageDraw.Draw(m)
    s = c.s
    if pattern == "dots":
        for gx, gy in ((8, 8), (40, 40), (8, 40), (40, 8)):
            r = 1.3 if (gx + gy) % 64 == 16 else 1.0
            d.ellipse((s(gx - r), s(gy - r), s(gx + r), s(gy + r)), fill=255)
        for gx, gy in ((24, 24), (56, 56), (24, 56), (56, 24)):
            d.ellipse((s(gx - 0.8), s(gy - 0.8), s(gx + 0.8), s(gy + 0.8)), fill=255)
    elif pattern == "diagonal":
        for off in range(-64, 128, 16):
            d.line([(s(off), s(64)), (s(off + 64), s(0))], fill=255, width=s(1))
    elif pattern == "crosses":
        for gx, gy in ((16, 16), (48, 48)):
            d.line([(s(gx - 3), s(gy)), (s(gx + 3), s(gy))], fill=255, width=s(1))
            d.line([(s(gx), s(gy - 3)), (s(gx), s(gy + 3))], fill=255, width=s(1))
    elif pattern == "squares":
        for gx, gy in ((0, 0), (32, 32)):
            d.rectangle((s(gx), s(gy), s(gx + 32) - 1, s(gy + 32) - 1), fill=255)
    c.paint(ink, m)
    c.save_gif(path, transparent=False)


def spacer(path, colour, transparent):
    img = Image.new("P", (1, 1), 0)
    img.putpalette(list(colour) + [0, 0, 0])
    if transparent:
        img.save(path, "GIF", transparency=0, optimize=False)
    else:
        img.save(path, "GIF", optimize=False)


def branding_badge(path):
    width, height = 88, 31
    c = Canvas(width, height)
    body = c.rounded_mask((0, 0, width, height), 4)
    c.paint_image(c.vertical_gradient(WHITE, hexrgb("E9EEF2")), body)
    rim = Image.composite(body, Image.new("L", body.size, 0),
                          ImageChops.invert(c.rounded_mask((1, 1, width - 1, height - 1), 3)))
    c.paint(hexrgb("8C9AA6"), rim)
    c.paint(BLUE, c.rounded_mask((3, 3, 27, 28), 3))
    draw_icon(c, icon_storefront(5.5, 5.5, 19), WHITE, 1.5)
    c.paint(hexrgb("56626C"), c.text_mask("MADE WITH", 31.5, 6, 5.5, 2.2, 1.8))
    c.paint(BLUE, c.text_mask("STOREMILL", 30.5, 16, 7.5, 2.1, 0.8))
    c.save_gif(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--templates", required=True, help="directory of the default template set")
    parser.add_argument("--logo", required=True, help="path of the branding badge (stmlogo.dat)")
    args = parser.parse_args()
    out = args.templates
    os.makedirs(out, exist_ok=True)
    os.makedirs(os.path.dirname(os.path.abspath(args.logo)), exist_ok=True)

    def p(name):
        return os.path.join(out, name)

    orange = (mix(ORANGE, WHITE, 0.1), ORANGE_DARK, darker(ORANGE_DARK, 0.2))
    button(p("addcart.gif"), "ADD TO CART", icon_cart, *orange)
    button(p("addcartlg.gif"), "ADD TO CART", icon_cart, *orange, height=38, cap=12, radius=8)
    button(p("viewcart.gif"), "VIEW CART", icon_cart, mix(BLUE_LIGHT, WHITE, 0.05), BLUE, darker(BLUE, 0.25))
    button(p("checkout.gif"), "CHECK OUT", icon_arrow_right, mix(GREEN, WHITE, 0.1), GREEN_DARK,
           darker(GREEN_DARK, 0.2))
    button(p("gostorefront.gif"), "STORE FRONT", icon_house, mix(SLATE, WHITE, 0.12), SLATE_DARK,
           darker(SLATE_DARK, 0.2))
    button(p("gotop.gif"), "TOP", icon_arrow_up, hexrgb("F4F6F8"), hexrgb("DDE3E8"), hexrgb("AEB9C2"),
           height=22, cap=8, text=SLATE_DARK, radius=11)
    badge_new(p("new.gif"))

    header(p("index_ghead.gif"), "WELCOME", "TO OUR ONLINE STORE", icon_storefront, hexrgb("1B5480"),
           hexrgb("2F86B8"))
    header(p("cat_ghead.gif"), "SHOP BY CATEGORY", "FIND WHAT YOU ARE LOOKING FOR", icon_grid,
           hexrgb("1B5E63"), hexrgb("2E968C"))
    header(p("subcat_ghead.gif"), "OUR PRODUCTS", "BROWSE THE SELECTION", icon_list, hexrgb("33478A"),
           hexrgb("5571B8"))
    header(p("item_ghead.gif"), "PRODUCT DETAILS", "EVERYTHING ABOUT THIS ITEM", icon_tag, hexrgb("28584A"),
           hexrgb("3D8B69"))

    background(p("index_back.gif"), hexrgb("F3F6F9"), hexrgb("DCE5EE"), "dots")
    background(p("cat_back.gif"), hexrgb("F2F7F6"), hexrgb("E1EDEB"), "diagonal")
    background(p("subcat_back.gif"), hexrgb("F4F5FA"), hexrgb("DEE2F1"), "crosses")
    background(p("item_back.gif"), hexrgb("F5F8F5"), hexrgb("EFF4F0"), "squares")

    spacer(p("stml_cleardot.gif"), WHITE, transparent=True)
    spacer(p("stml_greydot.gif"), hexrgb("B8C0C8"), transparent=False)

    branding_badge(args.logo)


if __name__ == "__main__":
    main()

"""Product photographs for the demo catalog and the benchmarks, drawn from shapes.

Every picture is a simple studio shot: a softly lit backdrop, a table edge, the
product with round-body shading and a blurred shadow under it. The drawings
use no fonts and no randomness beyond a seeded generator, so the same call
gives the same pixels on every run (and, through libjpeg, the same JPEG bytes).

    photo(kind, colour, size=(640, 480), seed=0, grain=0.0) -> PIL.Image (RGB)
    add_grain(image, seed, amount) -> PIL.Image
    jpeg_bytes(image, quality=88) -> bytes

Kinds: see KINDS.
"""

import io
import math
import random

from PIL import Image, ImageChops, ImageDraw, ImageFilter

SUPERSAMPLE = 2

# The drawings are laid out on a 640 x 480 grid and scaled to the size asked for.
GRID_W, GRID_H = 640.0, 480.0


def hexrgb(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def scaled(colour, f):
    return tuple(max(0, min(255, int(round(c * f)))) for c in colour)


class Scene:
    """An RGB picture drawn at SUPERSAMPLE times its size in grid coordinates."""

    def __init__(self, size, backdrop, seed):
        self.out_w, self.out_h = size
        self.w, self.h = size[0] * SUPERSAMPLE, size[1] * SUPERSAMPLE
        self.kx, self.ky = self.w / GRID_W, self.h / GRID_H
        self.rng = random.Random(seed)
        self.image = None
        self._backdrop(backdrop)

    # coordinates ----------------------------------------------------------
    def p(self, x, y):
        return (x * self.kx, y * self.ky)

    def box(self, x0, y0, x1, y1):
        return (x0 * self.kx, y0 * self.ky, x1 * self.kx, y1 * self.ky)

    def pts(self, points):
        return [self.p(x, y) for x, y in points]

    def mask(self):
        return Image.new("L", (self.w, self.h), 0)

    # painting -------------------------------------------------------------
    def _backdrop(self, colour):
        top = mix(colour, (255, 255, 255), 0.55)
        bottom = scaled(colour, 0.92)
        table_y = int(self.h * 0.70)
        grad = Image.new("RGB", (1, self.h))
        for y in range(self.h):
            if y < table_y:
                c = mix(top, colour, y / table_y)
            else:
                c = mix(scaled(colour, 0.86), bottom, (y - table_y) / max(1, self.h - table_y))
            grad.putpixel((0, y), c)
        self.image = grad.resize((self.w, self.h))
        # A soft light spot behind the product.
        spot = self.mask()
        ImageDraw.Draw(spot).ellipse(self.box(170, 40, 470, 330), fill=90)
        self.paint((255, 255, 255), spot.filter(ImageFilter.GaussianBlur(60 * self.kx)))

    def paint(self, source, mask):
        """Lays source (a colour, or a picture of the scene's size) over the scene
        through mask. Only the part the mask covers is touched: the same pixels as
        compositing whole pictures, without copying them."""
        box = mask.getbbox()
        if box is None:
            return
        if isinstance(source, Image.Image):
            source = source.crop(box)
        self.image.paste(source, box, mask.crop(box))

    def shadow(self, cx, cy, rx, ry, strength=110):
        m = self.mask()
        ImageDraw.Draw(m).ellipse(self.box(cx - rx, cy - ry, cx + rx, cy + ry), fill=strength)
        m = m.filter(ImageFilter.GaussianBlur(9 * self.kx))
        self.paint((40, 34, 30), m)

    def fill(self, mask, colour, opacity=1.0):
        if opacity < 1.0:
            mask = mask.point(lambda a: int(a * opacity))
        self.paint(colour, mask)

    def fill_round(self, mask, colour, x0, x1, light=0.35, opacity=1.0):
        """Fills mask with colour shaded like a body that is round between x0 and x1."""
        a, b = int(x0 * self.kx), max(int(x0 * self.kx) + 1, int(x1 * self.kx))
        row = Image.new("RGB", (self.w, 1), colour)
        for x in range(a, min(b, self.w)):
            t = (x - a) / (b - a)
            f = 0.62 + 0.5 * math.cos((t - light) * math.pi * 0.9)
            highlight = max(0.0, 1.0 - abs(t - light) / 0.06) * 0.35
            row.putpixel((x, 0), mix(scaled(colour, f), (255, 255, 255), highlight))
        shade = row.resize((self.w, self.h))
        if opacity < 1.0:
            mask = mask.point(lambda v: int(v * opacity))
        self.paint(shade, mask)

    def result(self):
        return self.image.resize((self.out_w, self.out_h), Image.LANCZOS)

    # shapes -----------------------------------------------------------------
    def ellipse(self, x0, y0, x1, y1):
        m = self.mask()
        ImageDraw.Draw(m).ellipse(self.box(x0, y0, x1, y1), fill=255)
        return m

    def rect(self, x0, y0, x1, y1, radius=0):
        m = self.mask()
        ImageDraw.Draw(m).rounded_rectangle(self.box(x0, y0, x1, y1), radius=radius * self.kx, fill=255)
        return m

    def polygon(self, points):
        m = self.mask()
        ImageDraw.Draw(m).polygon(self.pts(points), fill=255)
        return m

    def line(self, points, width):
        m = self.mask()
        ImageDraw.Draw(m).line(self.pts(points), fill=255, width=max(1, int(width * self.kx)), joint="curve")
        for x, y in (points[0], points[-1]):
            r = width / 2
            ImageDraw.Draw(m).ellipse(self.box(x - r, y - r, x + r, y + r), fill=255)
        return m

    def arc(self, x0, y0, x1, y1, start, end, width):
        m = self.mask()
        ImageDraw.Draw(m).arc(self.box(x0, y0, x1, y1), start, end, fill=255, width=max(1, int(width * self.kx)))
        return m


def union(*masks):
    out = masks[0]
    for m in masks[1:]:
        out = ImageChops.lighter(out, m)
    return out


def minus(a, b):
    return ImageChops.subtract(a, b)


def rotated(scene, draw, angle, cx, cy):
    """Draws on a fresh layer and turns it by angle degrees about (cx, cy)."""
    layer = Scene.__new__(Scene)
    layer.__dict__.update(scene.__dict__)
    layer.image = Image.new("RGB", (scene.w, scene.h), (0, 0, 0))
    coverage = draw(layer)
    centre = scene.p(cx, cy)
    img = layer.image.rotate(angle, resample=Image.BICUBIC, center=centre)
    cov = coverage.rotate(angle, resample=Image.BICUBIC, center=centre)
    scene.paint(img, cov)


# --------------------------------------------------------------------------
# Products. Each draws onto the scene with its main colour.

def draw_mug(s, c):
    s.shadow(320, 372, 120, 16)
    handle = s.arc(362, 205, 452, 315, -80, 80, 22)
    s.fill_round(handle, c, 364, 454, light=0.2)
    body = union(s.rect(220, 170, 400, 370, radius=18), s.ellipse(220, 350, 400, 385))
    s.fill_round(body, c, 220, 400)
    s.fill(s.ellipse(220, 155, 400, 190), scaled(c, 1.05))
    s.fill_round(s.ellipse(230, 160, 390, 186), scaled(c, 0.55), 230, 390, light=0.7)
    band = minus(s.rect(220, 320, 400, 332), s.mask())
    s.fill(band, mix(c, (255, 255, 255), 0.6), 0.5)


def draw_cup_pair(s, c):
    for dx, scale in ((-95, 0.85), (95, 0.85)):
        cx = 320 + dx
        s.shadow(cx, 372, 95, 12)
        s.fill_round(s.ellipse(cx - 95, 352, cx + 95, 384), (245, 243, 238), cx - 95, cx + 95)
        handle = s.arc(cx + 38, 262, cx + 88, 322, -70, 70, 12)
        s.fill_round(handle, c, cx + 40, cx + 90, light=0.2)
        body = union(s.polygon([(cx - 60, 250), (cx + 60, 250), (cx + 44, 352), (cx - 44, 352)]),
                     s.ellipse(cx - 44, 342, cx + 44, 362))
        s.fill_round(body, c, cx - 60, cx + 60)
        s.fill(s.ellipse(cx - 60, 240, cx + 60, 262), scaled(c, 1.05))
        s.fill_round(s.ellipse(cx - 54, 244, cx + 54, 259), (92, 58, 36), cx - 54, cx + 54, light=0.6)


def draw_teapot(s, c, glass=False):
    s.shadow(320, 380, 150, 16)
    opacity = 0.55 if glass else 1.0
    spout = s.polygon([(410, 290), (505, 205), (520, 214), (440, 330)])
    s.fill_round(spout, c, 410, 520, light=0.4, opacity=opacity)
    handle = s.arc(150, 215, 255, 335, 90, 270, 20)
    s.fill_round(handle, c, 150, 255, light=0.3, opacity=opacity)
    body = s.ellipse(200, 190, 440, 385)
    s.fill_round(body, c, 200, 440, opacity=opacity)
    if glass:
        infuser = s.rect(290, 170, 350, 320, radius=12)
        s.fill_round(infuser, (170, 170, 170), 290, 350)
        tea = minus(s.ellipse(205, 250, 435, 382), s.rect(0, 0, 640, 262))
        s.fill(tea, (176, 96, 40), 0.55)
    lid = union(s.ellipse(255, 170, 385, 205), s.ellipse(290, 150, 350, 190))
    s.fill_round(lid, scaled(c, 0.95), 255, 385)
    s.fill_round(s.ellipse(307, 132, 333, 158), scaled(c, 0.8), 307, 333)


def draw_planter(s, c, leaves=(78, 140, 72)):
    s.shadow(320, 382, 125, 15)
    rng = s.rng
    for i in range(9):
        a = -150 + i * 15 + rng.uniform(-5, 5)
        length = rng.uniform(120, 175)
        x1 = 320 + math.cos(math.radians(a)) * length
        y1 = 215 + math.sin(math.radians(a)) * length
        stem = s.line([(320, 230), ((320 + x1) / 2, (215 + y1) / 2 - 10), (x1, y1)], 6)
        s.fill(stem, scaled(leaves, 0.75))
        leaf = s.ellipse(x1 - 24, y1 - 14, x1 + 24, y1 + 14)
        s.fill_round(leaf, mix(leaves, (200, 230, 120), rng.uniform(0, 0.35)), x1 - 24, x1 + 24)
    pot = s.polygon([(215, 235), (425, 235), (395, 380), (245, 380)])
    s.fill_round(pot, c, 215, 425)
    s.fill_round(s.rect(205, 222, 435, 262, radius=6), scaled(c, 1.04), 205, 435)
    s.fill(s.ellipse(214, 218, 426, 236), (86, 62, 44))


def draw_hanging_planter(s, c):
    for x in (250, 320, 390):
        s.fill(s.line([(320, 40), (x, 230)], 3), (150, 120, 90))
    s.fill_round(s.ellipse(312, 30, 328, 50), (160, 150, 140), 312, 328)
    s.shadow(320, 400, 90, 10, strength=60)
    for i in range(6):
        x = 245 + i * 30
        vine = s.line([(x, 250), (x - 15 + i * 6, 300 + (i % 3) * 25), (x - 5, 340 + (i % 2) * 30)], 5)
        s.fill(vine, (70, 128, 66))
        s.fill_round(s.ellipse(x - 18, 330 + (i % 2) * 30, x + 8, 350 + (i % 2) * 30), (96, 160, 80),
                     x - 18, x + 8)
    bowl = minus(s.ellipse(230, 170, 410, 320), s.rect(0, 0, 640, 232))
    s.fill_round(bowl, c, 230, 410)
    s.fill(s.ellipse(230, 222, 410, 244), scaled(c, 1.06))
    s.fill(s.ellipse(240, 225, 400, 240), (86, 62, 44))


def draw_seed_packet(s, c):
    def packet(layer):
        cov = layer.rect(230, 90, 410, 370, radius=6)
        layer.fill(cov, (247, 242, 228))
        layer.fill(layer.rect(242, 102, 398, 290, radius=4), mix(c, (255, 255, 255), 0.55))
        for i in range(7):
            fx, fy = 270 + (i * 37) % 120, 140 + (i * 53) % 120
            for k in range(6):
                a = math.radians(k * 60 + i * 11)
                px, py = fx + math.cos(a) * 13, fy + math.sin(a) * 13
                layer.fill(layer.ellipse(px - 9, py - 9, px + 9, py + 9), c)
            layer.fill(layer.ellipse(fx - 7, fy - 7, fx + 7, fy + 7), (250, 200, 60))
        layer.fill(layer.rect(242, 302, 398, 318), scaled(c, 0.8))
        layer.fill(layer.rect(242, 328, 360, 336), (170, 160, 150))
        layer.fill(layer.rect(242, 344, 330, 352), (170, 160, 150))
        return cov

    s.shadow(330, 372, 110, 12)
    rotated(s, packet, 6, 320, 230)


def draw_watering_can(s, c):
    s.shadow(330, 380, 170, 15)
    spout = s.line([(400, 330), (540, 190)], 16)
    s.fill_round(spout, c, 400, 540, light=0.3)
    rose = s.ellipse(525, 170, 565, 205)
    s.fill_round(rose, scaled(c, 0.9), 525, 565)
    handle = s.arc(210, 130, 420, 300, 180, 360, 18)
    s.fill_round(handle, c, 210, 420, light=0.3)
    body = union(s.rect(200, 210, 420, 375, radius=10), s.ellipse(200, 360, 420, 390))
    s.fill_round(body, c, 200, 420)
    s.fill(s.ellipse(200, 198, 420, 224), scaled(c, 1.08))
    for y in (250, 330):
        s.fill(s.rect(200, y, 420, y + 6), scaled(c, 0.8), 0.6)


def draw_trowel(s, c):
    def trowel(layer):
        blade = layer.polygon([(320, 90), (372, 150), (362, 260), (320, 300), (278, 260), (268, 150)])
        layer.fill_round(blade, (188, 190, 194), 268, 372)
        shaft = layer.rect(314, 290, 326, 320)
        layer.fill_round(shaft, (150, 150, 155), 314, 326)
        grip = layer.rect(300, 315, 340, 420, radius=18)
        layer.fill_round(grip, c, 300, 340)
        return union(blade, shaft, grip)

    s.shadow(330, 385, 150, 12)
    rotated(s, trowel, -62, 320, 250)


def draw_notebook(s, c):
    def book(layer):
        pages = layer.rect(218, 112, 432, 382, radius=10)
        layer.fill(pages, (250, 248, 240))
        cover = layer.rect(208, 100, 424, 372, radius=12)
        layer.fill_round(cover, c, 208, 424, light=0.25)
        band = layer.rect(378, 100, 392, 372)
        layer.fill(band, (40, 40, 44))
        label = layer.rect(250, 150, 350, 200, radius=4)
        layer.fill(label, mix(c, (255, 255, 255), 0.7))
        return union(pages, cover)

    s.shadow(330, 380, 140, 14)
    rotated(s, book, -8, 320, 240)


def draw_pen(s, c):
    def pen(layer):
        body = layer.rect(150, 225, 430, 255, radius=14)
        layer.fill_round(body, c, 150, 430)
        section = layer.rect(430, 229, 470, 251, radius=6)
        layer.fill(section, (40, 40, 44))
        nib = layer.polygon([(468, 230), (520, 240), (468, 250)])
        layer.fill(nib, (212, 180, 90))
        clip = layer.rect(180, 216, 300, 224, radius=3)
        layer.fill(clip, (212, 180, 90))
        ring = layer.rect(300, 225, 310, 255)
        layer.fill(ring, (212, 180, 90))
        return union(body, section, nib, clip, ring)

    s.shadow(340, 330, 190, 10)
    rotated(s, pen, 18, 330, 240)


def draw_gift_card(s, c):
    def card(layer):
        cov = layer.rect(190, 140, 450, 310, radius=14)
        layer.fill_round(cov, c, 190, 450, light=0.3)
        layer.fill(layer.rect(190, 205, 450, 225), (245, 215, 120))
        layer.fill(layer.rect(330, 140, 350, 310), (245, 215, 120))
        bow = union(layer.ellipse(300, 190, 340, 220), layer.ellipse(340, 190, 380, 220))
        layer.fill(bow, (225, 180, 80))
        return cov

    s.shadow(330, 340, 150, 12)
    rotated(s, card, -10, 320, 225)


def draw_candle(s, c):
    s.shadow(320, 378, 95, 13)
    jar = union(s.rect(235, 170, 405, 372, radius=14), s.ellipse(235, 355, 405, 385))
    s.fill_round(jar, (214, 222, 226), 235, 405)
    wax = union(s.rect(243, 235, 397, 368, radius=10), s.ellipse(243, 355, 397, 380))
    s.fill_round(wax, c, 243, 397)
    s.fill(s.ellipse(243, 225, 397, 248), mix(c, (255, 255, 255), 0.3))
    s.fill(s.rect(318, 192, 322, 236), (40, 36, 32))
    glow = s.ellipse(270, 120, 370, 230).filter(ImageFilter.GaussianBlur(18 * s.kx))
    s.fill(glow, (255, 220, 140), 0.6)
    s.fill(s.polygon([(320, 150), (334, 185), (320, 198), (306, 185)]), (255, 196, 60))
    s.fill(s.ellipse(314, 178, 326, 196), (255, 246, 200))
    s.fill(s.rect(275, 280, 365, 320, radius=4), (250, 248, 240))


def draw_ramekins(s, c):
    for cx, cy, r in ((320, 262, 70), (250, 330, 85), (395, 345, 85)):
        s.shadow(cx, cy + 42, r + 10, 10)
        body = union(s.rect(cx - r, cy - 30, cx + r, cy + 40, radius=8), s.ellipse(cx - r, cy + 28, cx + r, cy + 52))
        s.fill_round(body, c, cx - r, cx + r)
        for k in range(-r + 10, r - 5, 14):
            s.fill(s.rect(cx + k, cy - 26, cx + k + 5, cy + 44), scaled(c, 0.85), 0.5)
        s.fill(s.ellipse(cx - r, cy - 44, cx + r, cy - 16), scaled(c, 1.05))
        s.fill_round(s.ellipse(cx - r + 10, cy - 40, cx + r - 10, cy - 20), (226, 170, 70), cx - r, cx + r)


KINDS = {
    "mug": draw_mug,
    "cup-pair": draw_cup_pair,
    "teapot": draw_teapot,
    "glass-teapot": lambda s, c: draw_teapot(s, c, glass=True),
    "planter": draw_planter,
    "hanging-planter": draw_hanging_planter,
    "seed-packet": draw_seed_packet,
    "watering-can": draw_watering_can,
    "trowel": draw_trowel,
    "notebook": draw_notebook,
    "pen": draw_pen,
    "gift-card": draw_gift_card,
    "candle": draw_candle,
    "ramekins": draw_ramekins,
}

BACKDROPS = ["#e9e2d6", "#dde6ea", "#e6e0ea", "#e2e8dc", "#ece4dc"]


def photo(kind, colour, size=(640, 480), seed=0, backdrop=None, grain=0.0):
    """A studio shot of a product of the given kind and main colour ("#rrggbb").

    grain (0..1) lays seeded sensor noise over the picture, which gives its JPEG
    the detail, size and decoding cost of a camera photograph.
    """
    if kind not in KINDS:
        raise ValueError("unknown product kind %r (known: %s)" % (kind, ", ".join(sorted(KINDS))))
    if backdrop is None:
        backdrop = BACKDROPS[seed % len(BACKDROPS)]
    scene = Scene(size, hexrgb(backdrop), seed)
    KINDS[kind](scene, hexrgb(colour))
    image = scene.result()
    return add_grain(image, seed, grain) if grain > 0 else image


def add_grain(image, seed, amount):
    """The picture with seeded sensor noise of strength amount (0..1) laid over it."""
    rng = random.Random(seed * 7919 + 1)
    noise = Image.frombytes("L", image.size, rng.randbytes(image.size[0] * image.size[1]))
    noise = Image.merge("RGB", (noise, noise, noise)).filter(ImageFilter.GaussianBlur(0.6))
    return Image.blend(image, ImageChops.overlay(image, noise), min(1.0, amount))


def jpeg_bytes(image, quality=88):
    buffer = io.BytesIO()
    image.save(buffer, format="JPEG", quality=quality, optimize=False, progressive=False)
    return buffer.getvalue()

#!/usr/bin/env python3
"""Draws the five built-in skin pictures as 8-bit RGBA PNG files.

    python3 resources/make_skin_images.py resources/skin

background.png (593 x 242) is laid out around the default player layout's controls: a display window
behind the two name labels, a well with a caption under each of the six knobs, a bezel for the panic
button, slots for the two level meters and a recess for the keyboard. button.png (34 x 17) holds the
normal and the pressed half side by side, fader.png (31 x 34) is one fader thumb, meter.png (2 x 14)
one level bar, and vu.png (100 x 6000) sixty 100 x 100 frames of a needle meter from the lowest
level (top frame) to the highest (bottom frame). Only the standard library is used.
"""

import math
import os
import struct
import sys
import zlib


class Canvas:
    def __init__(self, width, height, colour=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.pixels = [list(colour) for _ in range(width * height)]

    def blend(self, x, y, colour, coverage=1.0):
        """Lays `colour` (RGBA, 0..255) over the pixel with its alpha scaled by `coverage`."""
        if not (0 <= x < self.width and 0 <= y < self.height) or coverage <= 0.0:
            return
        r, g, b, a = colour
        alpha = a / 255.0 * min(1.0, coverage)
        pixel = self.pixels[y * self.width + x]
        below = pixel[3] / 255.0
        out = alpha + below * (1.0 - alpha)
        if out <= 0.0:
            return
        for i, value in enumerate((r, g, b)):
            pixel[i] = (value * alpha + pixel[i] * below * (1.0 - alpha)) / out
        pixel[3] = out * 255.0

    def fill(self, shape, colour, x0=0, y0=0, x1=None, y1=None, samples=4):
        """Fills where shape(px, py) is true, anti-aliased by samples x samples points per pixel;
        `colour` may be a function of the pixel centre."""
        x1 = self.width if x1 is None else x1
        y1 = self.height if y1 is None else y1
        step = 1.0 / samples
        for y in range(max(0, int(y0)), min(self.height, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.width, int(math.ceil(x1)))):
                hits = 0
                for sy in range(samples):
                    for sx in range(samples):
                        if shape(x + (sx + 0.5) * step, y + (sy + 0.5) * step):
                            hits += 1
                if hits:
                    c = colour(x + 0.5, y + 0.5) if callable(colour) else colour
                    self.blend(x, y, c, hits / (samples * samples))

    def rounded_rect(self, x, y, w, h, radius, colour):
        def inside(px, py):
            cx = min(max(px, x + radius), x + w - radius)
            cy = min(max(py, y + radius), y + h - radius)
            return (px - cx) ** 2 + (py - cy) ** 2 <= radius * radius and x <= px <= x + w and y <= py <= y + h
        self.fill(inside, colour, x - 1, y - 1, x + w + 1, y + h + 1)

    def circle(self, cx, cy, radius, colour, inner=0.0):
        def inside(px, py):
            d = (px - cx) ** 2 + (py - cy) ** 2
            return inner * inner <= d <= radius * radius
        self.fill(inside, colour, cx - radius - 1, cy - radius - 1, cx + radius + 1, cy + radius + 1)

    def line(self, xa, ya, xb, yb, thickness, colour):
        dx, dy = xb - xa, yb - ya
        length2 = dx * dx + dy * dy
        half = thickness / 2.0

        def inside(px, py):
            t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - xa) * dx + (py - ya) * dy) / length2))
            qx, qy = xa + t * dx - px, ya + t * dy - py
            return qx * qx + qy * qy <= half * half
        self.fill(inside, colour, min(xa, xb) - half - 1, min(ya, yb) - half - 1,
                  max(xa, xb) + half + 1, max(ya, yb) + half + 1, samples=3)

    def text(self, x, y, message, colour, scale=1):
        for ch in message:
            rows = FONT.get(ch, FONT[' '])
            for row, bits in enumerate(rows):
                for column in range(5):
                    if bits & (0x10 >> column):
                        for sy in range(scale):
                            for sx in range(scale):
                                self.blend(x + column * scale + sx, y + row * scale + sy, colour)
            x += 6 * scale

    def png(self):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            for x in range(self.width):
                raw.extend(int(round(max(0.0, min(255.0, v)))) for v in self.pixels[y * self.width + x])

        def chunk(kind, data):
            body = kind + data
            return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)

        header = struct.pack('>IIBBBBB', self.width, self.height, 8, 6, 0, 0, 0)
        return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header)
                + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))


def text_width(message, scale=1):
    return len(message) * 6 * scale - scale


# 5 x 7 capitals for the captions.
FONT = {
    ' ': [0, 0, 0, 0, 0, 0, 0],
    'A': [0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11],
    'C': [0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E],
    'D': [0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E],
    'E': [0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F],
    'I': [0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E],
    'K': [0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11],
    'L': [0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F],
    'M': [0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11],
    'N': [0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11],
    'O': [0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E],
    'P': [0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10],
    'R': [0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11],
    'S': [0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E],
    'T': [0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04],
    'U': [0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E],
    'V': [0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04],
    'Y': [0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04],
}


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


# The default layout's controls (x, y, width, height) that the background is drawn around.
KNOBS = [((75, 123), 'ATTACK'), ((148, 124), 'DECAY'), ((222, 123), 'SUSTAIN'),
         ((309, 124), 'RELEASE'), ((393, 124), 'VOLUME'), ((477, 124), 'PAN')]
KNOB_SIZE = 40
DISPLAY = (141, 55, 325, 54)  # around both name labels (149..466 x 62..105)
BUTTON = (471, 82, 24, 22)
METERS = [(479, 67, 2, 14), (485, 67, 2, 14)]
KEYBOARD = (9, 180, 574, 60)


def background():
    c = Canvas(593, 242)
    top, bottom = (58, 64, 74, 255), (26, 29, 35, 255)
    c.fill(lambda px, py: True, lambda px, py: mix(top, bottom, py / 242.0), samples=1)
    # Brushed streaks and a frame.
    for y in range(0, 242, 3):
        c.fill(lambda px, py: True, (255, 255, 255, 5 + (y * 7) % 6), 0, y, 593, y + 1, samples=1)
    c.rounded_rect(4, 4, 585, 234, 10, (255, 255, 255, 18))
    c.rounded_rect(6, 6, 581, 230, 9, (20, 22, 27, 60))
    for sx, sy in ((14, 14), (579, 14), (14, 168), (579, 168)):
        c.circle(sx, sy, 4.0, (150, 155, 165, 255))
        c.circle(sx, sy, 4.0, (40, 42, 48, 255), inner=3.2)
        c.line(sx - 2.2, sy - 2.2, sx + 2.2, sy + 2.2, 1.0, (60, 62, 70, 255))

    # Display window behind the instrument and group names.
    x, y, w, h = DISPLAY
    c.rounded_rect(x, y, w, h, 7, (10, 12, 14, 255))
    c.rounded_rect(x + 2, y + 2, w - 4, h - 4, 6, lambda px, py: mix((16, 44, 52, 255), (8, 24, 30, 255),
                                                                      (py - y) / float(h)))
    c.fill(lambda px, py: True, (120, 220, 230, 22), x + 4, y + h / 2.0 - 0.5, x + w - 4, y + h / 2.0 + 0.5,
           samples=1)

    # Knob wells and captions.
    for (kx, ky), caption in KNOBS:
        cx, cy = kx + KNOB_SIZE / 2.0, ky + KNOB_SIZE / 2.0
        c.circle(cx, cy + 1.5, 25.0, (0, 0, 0, 110))
        c.circle(cx, cy, 24.0, lambda px, py: mix((70, 76, 88, 255), (22, 24, 30, 255), (py - cy + 24) / 48.0))
        c.circle(cx, cy, 22.0, (14, 15, 19, 255))
        for i in range(11):
            angle = math.radians(-135 + 27 * i)
            c.line(cx + 26 * math.sin(angle), cy - 26 * math.cos(angle), cx + 29 * math.sin(angle),
                   cy - 29 * math.cos(angle), 1.2, (200, 205, 215, 180))
        c.text(int(round(cx - text_width(caption) / 2.0)), ky + KNOB_SIZE + 3, caption, (205, 210, 220, 255))

    # Panic button bezel and caption, meter slots.
    x, y, w, h = BUTTON
    c.rounded_rect(x - 3, y - 3, w + 6, h + 6, 5, (10, 11, 14, 255))
    c.text(x + w + 8, y + 8, 'PANIC', (205, 210, 220, 255))
    for x, y, w, h in METERS:
        c.rounded_rect(x - 1.5, y - 1.5, w + 3, h + 3, 1.2, (6, 7, 9, 255))
    c.text(METERS[-1][0] + 8, METERS[0][1] + 4, 'OUT', (205, 210, 220, 255))

    # Keyboard recess with a lip.
    x, y, w, h = KEYBOARD
    c.rounded_rect(x - 5, y - 4, w + 10, h + 8, 6, (8, 9, 11, 255))
    c.fill(lambda px, py: True, (255, 255, 255, 30), x - 2, y - 4, x + w + 2, y - 3, samples=1)
    c.fill(lambda px, py: True, (170, 20, 30, 255), x, y - 2, x + w, y, samples=1)
    return c


def button():
    c = Canvas(34, 17)
    for half, pressed in ((0, False), (17, True)):
        cx, cy = half + 8.5, 8.5
        light, dark = ((236, 70, 60, 255), (150, 20, 18, 255)) if not pressed else ((150, 30, 26, 255),
                                                                                    (90, 12, 10, 255))
        c.circle(cx, cy, 8.3, (20, 20, 24, 255))
        c.circle(cx, cy, 7.0, lambda px, py, l=light, d=dark: mix(l, d, (py - cy + 7) / 14.0))
        if not pressed:
            c.circle(cx - 1.5, cy - 2.5, 2.6, (255, 255, 255, 90))
        c.line(cx - 2.6, cy - 2.6, cx + 2.6, cy + 2.6, 1.6, (255, 240, 235, 230))
        c.line(cx - 2.6, cy + 2.6, cx + 2.6, cy - 2.6, 1.6, (255, 240, 235, 230))
    return c


def fader():
    c = Canvas(31, 34)
    c.rounded_rect(0.5, 0.5, 30, 33, 4, (12, 13, 16, 255))
    c.rounded_rect(1.5, 1.5, 28, 31, 3.5, lambda px, py: mix((210, 214, 222, 255), (120, 126, 138, 255),
                                                               py / 34.0))
    for y in (9, 13, 21, 25):
        c.fill(lambda px, py: True, (60, 64, 72, 255), 5, y, 26, y + 1, samples=1)
        c.fill(lambda px, py: True, (240, 242, 246, 255), 5, y + 1, 26, y + 2, samples=1)
    c.fill(lambda px, py: True, (200, 30, 30, 255), 3, 16, 28, 18, samples=1)
    return c


def meter():
    c = Canvas(2, 14)
    for y in range(14):
        t = y / 13.0
        colour = mix((255, 60, 40, 255), (255, 210, 40, 255), t / 0.3) if t < 0.3 else \
            mix((255, 210, 40, 255), (60, 220, 90, 255), (t - 0.3) / 0.7)
        c.fill(lambda px, py: True, colour, 0, y, 2, y + 1, samples=1)
    return c


def vu():
    frames, size = 60, 100
    face = Canvas(size, size)
    face.rounded_rect(0.5, 0.5, 99, 99, 8, (20, 20, 24, 255))
    face.rounded_rect(4, 4, 92, 92, 6, lambda px, py: mix((250, 236, 196, 255), (222, 198, 146, 255), py / 100.0))
    pivot = (50.0, 84.0)
    for i in range(21):
        angle = math.radians(-45 + 4.5 * i)
        outer, inner = 62.0, 56.0 if i % 5 == 0 else 59.0
        colour = (180, 30, 20, 255) if i >= 15 else (40, 36, 30, 255)
        face.line(pivot[0] + inner * math.sin(angle), pivot[1] - inner * math.cos(angle),
                  pivot[0] + outer * math.sin(angle), pivot[1] - outer * math.cos(angle),
                  1.6 if i % 5 == 0 else 1.0, colour)
    face.text(10, 80, 'VU', (60, 52, 40, 255), scale=2)

    strip = Canvas(size, size * frames)
    for frame in range(frames):
        canvas = Canvas(size, size)
        canvas.pixels = [list(p) for p in face.pixels]
        angle = math.radians(-45 + 90.0 * frame / (frames - 1))
        tip = (pivot[0] + 60 * math.sin(angle), pivot[1] - 60 * math.cos(angle))
        canvas.line(pivot[0], pivot[1], tip[0], tip[1], 1.4, (25, 22, 20, 255))
        canvas.circle(pivot[0], pivot[1], 5.0, (30, 28, 26, 255))
        strip.pixels[frame * size * size:(frame + 1) * size * size] = canvas.pixels
    return strip


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), 'skin')
    os.makedirs(folder, exist_ok=True)
    for name, draw in (('background', background), ('button', button), ('fader', fader), ('meter', meter),
                       ('vu', vu)):
        with open(os.path.join(folder, name + '.png'), 'wb') as out:
            out.write(draw().png())


if __name__ == '__main__':
    main()

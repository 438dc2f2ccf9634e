"""SPR files made from Python, for the scripts that drive the converter (the whole-process
benchmark, the checks that read its PNG files back with Pillow)."""
import struct


def pack(pixels):
    """Zero-run packing: a 0 followed by n stands for n zero pixels, any other byte for itself."""
    out, i = bytearray(), 0
    while i < len(pixels):
        if pixels[i] == 0:
            n = 0
            while i < len(pixels) and pixels[i] == 0 and n < 255:
                n += 1
                i += 1
            out += bytes((0, n))
        else:
            out.append(pixels[i])
            i += 1
    return bytes(out)


def sprite_frame(w, h, k, seed=0):
    """A figure on a transparent background that moves and changes from frame to frame: frame k
    of an animation, (width, height, top-first pixels) as spr() takes them."""
    px = bytearray(w * h)
    cx, cy = w // 2 + (k * 3 + seed) % (w // 4) - w // 8, h // 2
    for y in range(h):
        for x in range(w):
            dx, dy = x - cx, y - cy
            if dx * dx * 4 + dy * dy < (w * w) // 3:
                px[y * w + x] = 1 + ((x // 3 + y // 4 + k + seed) % 40) + ((x * y + k) % 7) * 30
    return (w, h, bytes(px))


def spr(frames):
    """frames: (width, height, top-first pixels). The palette is a fixed ramp, alpha 255."""
    out = bytearray(b"SP\x01\x02" + struct.pack("<hh", len(frames), 0))
    for w, h, px in frames:
        p = pack(px)
        out += struct.pack("<hhh", w, h, len(p)) + p
    for i in range(256):
        out += bytes((i, 255 - i, (i * 7) % 256, 255))
    return bytes(out)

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


def spr(frames):
    """frames: (width, height, top-first pixels). The palette is a fixed ramp, alpha 255."""
    out = bytearray(b"SP\x01\x02" + struct.pack("<hh", len(frames), 0))
    for w, h, px in frames:
        p = pack(px)
        out += struct.pack("<hhh", w, h, len(p)) + p
    for i in range(256):
        out += bytes((i, 255 - i, (i * 7) % 256, 255))
    return bytes(out)

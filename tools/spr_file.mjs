// SPR files made from JavaScript, for the Node scripts that drive the web module (its tests and
// its benchmark): the same bytes as tools/spr_file.py makes.

// An SPR file: frames of [width, height, pixels top row first], zero runs packed; palette entry i
// is (i, 255 - i, 7i, 255). `count` is the frame count written, which a damaged file may belie.
export function spr(frames, { count = frames.length } = {}) {
  const parts = [Buffer.from('SP\x01\x02', 'latin1'), int16s(count, 0)];
  for (const [w, h, px] of frames) {
    const packed = [];
    for (let i = 0; i < px.length;) {
      if (px[i] !== 0) { packed.push(px[i++]); continue; }
      let n = 0;
      while (i < px.length && px[i] === 0 && n < 255) { n++; i++; }
      packed.push(0, n);
    }
    parts.push(int16s(w, h, packed.length), Buffer.from(packed));
  }
  const palette = Buffer.alloc(1024);
  for (let i = 0; i < 256; i++) palette.set([i, 255 - i, (i * 7) % 256, 255], i * 4);
  parts.push(palette);
  return Buffer.concat(parts);
}

// spr_file.py's sprite_frame: a figure on a transparent background that moves and changes from
// frame to frame.
export function spriteFrame(w, h, k, seed = 0) {
  const px = new Uint8Array(w * h);
  const cx = Math.floor(w / 2) + ((k * 3 + seed) % Math.floor(w / 4)) - Math.floor(w / 8);
  const cy = Math.floor(h / 2);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const dx = x - cx, dy = y - cy;
      if (dx * dx * 4 + dy * dy < Math.floor((w * w) / 3)) {
        px[y * w + x] = 1 + ((Math.floor(x / 3) + Math.floor(y / 4) + k + seed) % 40) + ((x * y + k) % 7) * 30;
      }
    }
  }
  return [w, h, px];
}

function int16s(...values) {
  const b = Buffer.alloc(values.length * 2);
  values.forEach((v, i) => b.writeInt16LE(v, i * 2));
  return b;
}

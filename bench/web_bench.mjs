// The web module side by side with the native converter: its compressed size, its start, and
// exports of the 400-frame sprite of 100 x 120 (converter_bench.py's) in Node against the native
// converter's whole process at -j 1 writing the same files. Medians of interleaved rounds.
//
//   node bench/web_bench.mjs PELLMIRE_EXPORT SITE [ROUNDS]     (SITE: build-web/site)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { gzipSync } from 'node:zlib';

const [exe, site, roundsText] = process.argv.slice(2);
if (!exe || !site) {
  console.error('usage: node bench/web_bench.mjs PELLMIRE_EXPORT SITE [ROUNDS]');
  process.exit(2);
}
const rounds = Number(roundsText ?? 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// converter_bench.py's sprite_frame and tools/spr_file.py's spr, the same bytes.
function spriteFrame(w, h, k) {
  const px = new Uint8Array(w * h);
  const cx = Math.floor(w / 2) + ((k * 3) % Math.floor(w / 4)) - Math.floor(w / 8);
  const cy = Math.floor(h / 2);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const dx = x - cx, dy = y - cy;
      if (dx * dx * 4 + dy * dy < Math.floor((w * w) / 3)) {
        px[y * w + x] = 1 + ((Math.floor(x / 3) + Math.floor(y / 4) + k) % 40) + ((x * y + k) % 7) * 30;
      }
    }
  }
  return [w, h, px];
}
function spr(frames) {
  const parts = [Buffer.from('SP\x01\x02', 'latin1'), Buffer.from(new Int16Array([frames.length, 0]).buffer)];
  for (const [w, h, px] of frames) {
    const packed = [];
    for (let i = 0; i < px.length;) {
      if (px[i] !== 0) { packed.push(px[i++]); continue; }
      let n = 0;
      while (i < px.length && px[i] === 0 && n < 255) { n++; i++; }
      packed.push(0, n);
    }
    parts.push(Buffer.from(new Int16Array([w, h, packed.length]).buffer), Buffer.from(packed));
  }
  const palette = Buffer.alloc(1024);
  for (let i = 0; i < 256; i++) palette.set([i, 255 - i, (i * 7) % 256, 255], i * 4);
  return Buffer.concat([...parts, palette]);
}

const work = mkdtempSync(join(tmpdir(), 'pellmire-web-bench-'));
try {
  console.log('The web module (Node ' + process.version + ') against pellmire-export -j 1, medians of ' + rounds + ' rounds\n');
  let total = 0;
  for (const f of ['pellmire.wasm', 'pellmire-core.mjs', 'pellmire.mjs']) {
    const raw = readFileSync(join(site, f));
    const gz = gzipSync(raw, { level: 9 }).length;
    total += gz;
    console.log(`  ${f.padEnd(20)} ${String(raw.length).padStart(8)} bytes, gzip -9 ${String(gz).padStart(7)}`);
  }
  console.log(`  ${'all three'.padEnd(20)} gzip -9 ${total} bytes = ${(total / 1024).toFixed(1)} KB (target at most 200 KB)\n`);

  const starts = [];
  let p;
  for (let i = 0; i < rounds; i++) {
    const t = performance.now();
    const url = pathToFileURL(resolve(site, 'pellmire.mjs')).href + '?round=' + i;
    p = await (await import(url)).default();
    starts.push(performance.now() - t);
  }
  console.log(`  the module's start (import and instantiate) ${median(starts).toFixed(1)} ms\n`);

  const bytes = spr(Array.from({ length: 400 }, (_, k) => spriteFrame(100, 120, k)));
  const input = join(work, 'walk.spr');
  writeFileSync(input, bytes);
  const out = join(work, 'out');
  console.log('400 frames of 100 x 120:');
  const ratios = [];
  for (const args of [['--form', 'anim-transparent'], ['--form', 'anim-transparent', '--compact'],
    ['--form', 'all-gif89a'], ['--form', 'all-png'], ['--form', 'sheet-png'], ['--form', 'anim-webp']]) {
    const options = { form: args[1], compact: args.includes('--compact') };
    const web = [], native = [];
    let same = true;
    for (let i = 0; i < rounds; i++) {
      rmSync(out, { recursive: true, force: true });
      let t = performance.now();
      execFileSync(exe, ['-q', '-j', '1', ...args, '--out-dir', out, input]);
      native.push(performance.now() - t);
      t = performance.now();
      const files = p.convert(bytes, options, 'walk.spr');
      web.push(performance.now() - t);
      if (i === 0) {
        same = files.length === readdirSync(out).length &&
          files.every((f) => Buffer.from(f.data).equals(readFileSync(join(out, f.name))));
      }
    }
    const ratio = median(web) / median(native);
    ratios.push(ratio);
    console.log(`  ${args.slice(1).join(' ').padEnd(28)} web ${median(web).toFixed(1).padStart(8)} ms   native ${median(native)
      .toFixed(1).padStart(8)} ms   ${ratio.toFixed(2)} x${same ? '' : '   (files differ!)'}`);
  }
  console.log(`\n  slowest: ${Math.max(...ratios).toFixed(2)} x the native process (target at most 2 x)`);
} finally {
  rmSync(work, { recursive: true, force: true });
}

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
import { spr, spriteFrame } from '../tools/spr_file.mjs';

const [exe, site, roundsText] = process.argv.slice(2);
if (!exe || !site) {
  console.error('usage: node bench/web_bench.mjs PELLMIRE_EXPORT SITE [ROUNDS]');
  process.exit(2);
}
const rounds = Number(roundsText ?? 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];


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

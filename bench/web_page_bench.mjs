// The web page's times in Chromium, beside the native converter's: walker's first frame shown
// after the file is given, and the 400-frame 100 × 120 animation (converter_bench.py's) exported
// as anim-transparent, against `pellmire-export -j 1`'s whole process on the same file. Medians
// of several runs; the page's times are its own performance.now() (window.pellmireTiming).
//
// usage: node bench/web_page_bench.mjs SITE_DIR PELLMIRE_EXPORT [RUNS]
//   (tests/browser's npm packages and Debian's chromium; scripts/web.sh builds SITE_DIR)
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { launch } from '../tests/browser/chromium.mjs';

const [site, exporter, runsArg] = process.argv.slice(2);
const runs = Number(runsArg ?? 7);
const here = path.dirname(new URL(import.meta.url).pathname);
const walker = path.join(here, '..', 'samples', 'walker.spr');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The big sprite, made by converter_bench.py's own frame function.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'pellmire-web-bench-'));
const big = path.join(work, 'walk.spr');
execFileSync('python3', ['-c', `import sys
sys.path.insert(0, sys.argv[1])
from spr_file import spr
source = open(sys.argv[2]).read()
exec(source[source.index('def sprite_frame'):source.index('def noise_frame')])
open(sys.argv[3], 'wb').write(spr([sprite_frame(100, 120, k) for k in range(400)]))`,
  path.join(here, '..', 'tools'), path.join(here, 'converter_bench.py'), big]);
const native = [];
for (let i = 0; i < runs; ++i) {
  const t = performance.now();
  execFileSync(exporter, ['-q', '-j', '1', '--form', 'anim-transparent', big, path.join(work, 'big.gif')]);
  native.push(performance.now() - t);
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css' };
const server = http.createServer((req, res) => {
  const file = path.join(site, req.url === '/' ? 'index.html' : decodeURIComponent(new URL(req.url, 'http://x').pathname));
  if (!fs.existsSync(file)) { res.writeHead(404).end(); return; }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' }).end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const { context, close } = await launch({ viewport: { width: 1180, height: 760 }, acceptDownloads: true });
const page = context.pages()[0] ?? await context.newPage();
const shown = [];
const exported = [];
try {
  for (let i = 0; i < runs; ++i) {
    // A fresh page each time: Chromium asks before a page's eleventh download.
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForSelector('html[data-ready="true"]');
    await page.setInputFiles('#file-input', walker);
    await page.waitForFunction(() => window.pellmireTiming.shown > 0);
    shown.push(await page.evaluate(() => window.pellmireTiming.shown - window.pellmireTiming.given));
    await page.setInputFiles('#file-input', big);
    await page.waitForFunction(() => document.getElementById('position').textContent === 'frame 1 of 400');
    await page.selectOption('#form', 'anim-transparent');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#export')]);
    await download.path();
    exported.push(await page.evaluate(() => window.pellmireTiming.exported));
  }
} finally {
  await close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
const n = median(native), e = median(exported);
console.log(`walker.spr, first frame shown after the file is given: ${median(shown).toFixed(1)} ms (target at most 300 ms)`);
console.log(`400 frames of 100 x 120 to anim-transparent: page ${e.toFixed(1)} ms, native -j 1 whole process ${n.toFixed(1)} ms, ` +
            `${(e / n).toFixed(2)} x (target at most 2 x)`);

// The web page in Chromium, served by a plain static server on 127.0.0.1: it opens
// samples/walker.spr through the file input and by a drop, draws it pixel for pixel as the
// converter's scaled PNG, steps and plays with the desktop viewer's keys at about 8 frames a
// second, exports every form with the converter's names and bytes (ZIPs read back by Python's
// zipfile), shows a damaged file's reason while keeping what it showed, makes no request beyond
// its own files and logs no console error; and the single-file build (SITE_DIR/../site-single)
// does the same from file://. It writes a screenshot, web.png, into OUT_DIR.
//
// usage: node web_page_check.mjs SITE_DIR PELLMIRE_EXPORT SAMPLES_DIR OUT_DIR
// Prints a line per failure and exits 1 on any.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { chromiumPath, launch } from './chromium.mjs';

const [site, exporter, samples, outDir] = process.argv.slice(2);
const here = path.dirname(new URL(import.meta.url).pathname);
if (!fs.existsSync(path.join(site, 'pellmire.mjs')) || !chromiumPath() ||
    !fs.existsSync(path.join(here, 'node_modules', 'playwright-core'))) {
  console.log(`skipped: needs the site (tests/web's fixture, or scripts/web.sh, builds ${site}), chromium and \`npm ci\` in tests/browser`);
  process.exit(77);
}
fs.mkdirSync(outDir, { recursive: true });
const work = fs.mkdtempSync(path.join(outDir, 'work-'));
const failures = [];
const check = (ok, what) => { if (!ok) { failures.push(what); console.log('FAIL:', what); } };

// ---- the converter's own files ----

// The files `pellmire-export --form FORM --out-dir DIR [args] INPUT...` writes: {name: bytes}.
let runs = 0;
function native(args, inputs) {
  const dir = path.join(work, `native-${runs++}`);
  execFileSync(exporter, ['-q', ...args, '--out-dir', dir, ...inputs]);
  return Object.fromEntries(fs.readdirSync(dir).sort().map((n) => [n, fs.readFileSync(path.join(dir, n))]));
}
// A ZIP's files as Python's zipfile reads them: {name: bytes}.
function unzip(bytes) {
  const file = path.join(work, `zip-${runs++}.zip`);
  const dir = `${file}.d`;
  fs.writeFileSync(file, bytes);
  const r = spawnSync('python3', ['-m', 'zipfile', '-e', file, dir]);
  if (r.status !== 0) return { error: r.stderr.toString() };
  return Object.fromEntries(fs.readdirSync(dir).sort().map((n) => [n, fs.readFileSync(path.join(dir, n))]));
}
function sameFiles(got = {}, want, what) {
  const g = Object.keys(got).sort().join(' '), w = Object.keys(want).sort().join(' ');
  if (g !== w) { check(false, `${what}: files ${g || '(none)'}, not ${w}`); return; }
  for (const n of Object.keys(want)) check(Buffer.compare(Buffer.from(got[n]), want[n]) === 0, `${what}: ${n} differs from the converter's`);
}

const walker = path.join(samples, 'walker.spr');
const coin = path.join(samples, 'coin.spr');
const chest = path.join(samples, 'chest.spr');
// A 4 × 3 frame, then a 0 × 0 and a 3 × 0 one.
const empty = path.join(work, 'empty.spr');
execFileSync('python3', ['-c', `import sys; sys.path.insert(0, sys.argv[1]); from spr_file import spr
sys.stdout.buffer.write(spr([(4, 3, bytes(range(1, 13))), (0, 0, b''), (3, 0, b'')]))`, path.join(here, '..', '..', 'tools')],
             { stdio: ['ignore', fs.openSync(empty, 'w'), 'inherit'] });
const damaged = path.join(work, 'cut.spr');
fs.writeFileSync(damaged, fs.readFileSync(walker).subarray(0, 3000));
const reason = spawnSync(exporter, ['--info', damaged]).stderr.toString().trim().replace(`pellmire-export: ${damaged}: `, '');

// ---- a static server of the site, which logs every request ----

const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css' };
const served = [];
const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://127.0.0.1');
  served.push(url.pathname);
  const file = path.join(site, url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname));
  if (!file.startsWith(path.resolve(site)) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' });
  res.end(fs.readFileSync(file));
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const { context, close } = await launch({ viewport: { width: 1180, height: 760 }, acceptDownloads: true });
const requests = [];
context.on('request', (r) => requests.push(r.url()));
const page = context.pages()[0] ?? await context.newPage();
const errors = [];
page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
page.on('pageerror', (e) => errors.push(String(e)));

const text = (selector) => page.locator(selector).textContent();
const position = () => text('#position');
async function waitPosition(want) {
  await page.waitForFunction((w) => document.getElementById('position').textContent === w, want, { timeout: 5000 })
    .catch(() => {});
  return position();
}

// The canvas against `pellmire-export --form png --scale S --frame K`, pixel for pixel
// (fully transparent pixels alike whatever their colour).
async function canvasDiffers(frame, scale) {
  const png = native(['--form', 'png', '--scale', String(scale), '--frame', String(frame)], [walker])['walker.png'];
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
                                           { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const want = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    want.drawImage(bitmap, 0, 0);
    const canvas = document.getElementById('frame');
    if (canvas.width !== bitmap.width || canvas.height !== bitmap.height) {
      return `canvas ${canvas.width}x${canvas.height}, PNG ${bitmap.width}x${bitmap.height}`;
    }
    const a = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const b = want.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let wrong = 0;
    for (let i = 0; i < a.length; i += 4) {
      if (a[i + 3] === 0 && b[i + 3] === 0) continue;
      if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3]) ++wrong;
    }
    return wrong ? `${wrong} pixels differ` : '';
  }, png.toString('base64'));
}

// Exports the current file (or every file) in FORM with the page's options: {name, files, error},
// the download's name (null for none) and files, and the error the page shows (null for none).
async function exportForm(form, { scale = 1, opaque = false, compact = false, fps = '', loop = '', button = '#export' } = {}) {
  await page.selectOption('#form', form);
  if (await page.locator('#scale').isVisible()) await page.fill('#scale', String(scale));
  if (await page.locator('#opaque').isVisible()) await page.setChecked('#opaque', opaque);
  if (await page.locator('#compact').isVisible()) await page.setChecked('#compact', compact);
  if (await page.locator('#fps').isVisible()) await page.fill('#fps', String(fps));
  if (await page.locator('#plays').isVisible()) await page.fill('#plays', String(loop));
  const download = page.waitForEvent('download', { timeout: 10000 }).catch(() => null);
  const error = page.waitForFunction(() => !document.getElementById('error').hidden, null, { timeout: 10000 })
    .then(() => 'error', () => null);
  await page.click(button);
  let d = await Promise.race([download, error]);
  // An error may come with a download (the other files of "every file"), a moment later.
  if (d === 'error') d = await Promise.race([download, new Promise((resolve) => setTimeout(() => resolve(null), 1500))]);
  const shown = await page.locator('#error').isVisible() ? await text('#error') : null;
  if (!d) return { name: null, error: shown ?? 'no download' };
  const bytes = fs.readFileSync(await d.path());
  const name = d.suggestedFilename();
  return { name, files: name.endsWith('.zip') ? unzip(bytes) : { [name]: bytes }, error: shown };
}

try {
  await page.goto(`${origin}/`);
  await page.waitForSelector('html[data-ready="true"]', { timeout: 20000 });
  let loaded = requests.length;
  const phases = [];  // [requests before a file was given, after the last action]

  // Every button named in Chromium's accessibility tree, as a screen reader reads it.
  const tree = await page.locator('body').ariaSnapshot();
  const unnamed = tree.split('\n').filter((l) => /^\s*- (button|checkbox|combobox|spinbutton)(\s*\[[^\]]*\])*:?$/.test(l));
  check(tree.includes('button "Play"') && unnamed.length === 0, `controls without a name: ${unnamed.join(' | ')}`);

  // The file input: frame 1 shown, and how long it took in the page.
  await page.setInputFiles('#file-input', walker);
  check(await waitPosition('frame 1 of 8') === 'frame 1 of 8', `after the file input: "${await position()}"`);
  const named = await page.locator('main').ariaSnapshot();
  check(named.includes('img "walker.spr, frame 1 of 8, 32 × 48"'), `the frame as a screen reader names it: ${named.split('\n').find((l) => l.includes('img')) ?? '(none)'}`);
  await page.waitForFunction(() => window.pellmireTiming.shown > 0);
  const timing = await page.evaluate(() => window.pellmireTiming);
  // Fitted: the largest whole zoom at which 32 × 48 fits the stage less its 8-pixel margins.
  const [opened, fits] = await page.evaluate(() => {
    const stage = document.getElementById('stage');
    return [document.getElementById('zoom').textContent,
            Math.floor(Math.min((stage.clientWidth - 16) / 32, (stage.clientHeight - 16) / 48))];
  });
  check(opened === `${fits}×` && fits > 1, `walker opens at ${opened}, not fitted at ${fits}×`);
  console.log(`walker.spr: first frame shown ${(timing.shown - timing.given).toFixed(1)} ms after the file was given`);

  // The keys, and the canvas against the converter's PNG at each zoom reached.
  for (const [keys, want, zoom] of [
    [['Control+Digit0'], 'frame 1 of 8', 1],  // the first file opens fitted
    [['Control+Equal', 'Control+Equal'], 'frame 1 of 8', 3],
    [['ArrowRight'], 'frame 2 of 8', 3],
    [['End'], 'frame 8 of 8', 3],
    [['ArrowRight'], 'frame 8 of 8', 3],     // the last frame stays
    [['ArrowLeft', 'Control+Minus'], 'frame 7 of 8', 2],
    [['Home', 'ArrowLeft'], 'frame 1 of 8', 2],  // the first frame stays
    [['Control+Digit0'], 'frame 1 of 8', 1],
  ]) {
    for (const k of keys) await page.keyboard.press(k);
    const got = await waitPosition(want);
    check(got === want, `${keys.join(' ')}: "${got}", not "${want}"`);
    const d = await canvasDiffers(Number(want.split(' ')[1]), zoom);
    check(!d, `${keys.join(' ') || 'opened'} at zoom ${zoom}: ${d}`);
  }

  // Crisp on a screen of two device pixels a CSS pixel: zoom 2 draws at scale 4.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setDeviceMetricsOverride', { width: 1180, height: 760, deviceScaleFactor: 2, mobile: false });
  await page.keyboard.press('Control+Equal');
  await page.waitForFunction(() => document.getElementById('frame').width === 32 * 4).catch(() => {});
  const css = await page.evaluate(() => document.getElementById('frame').getBoundingClientRect().width);
  check(css === 64, `at pixel ratio 2 and zoom 2 the canvas is ${css} CSS pixels wide, not 64`);
  const hiDpi = await canvasDiffers(1, 4);
  check(!hiDpi, `pixel ratio 2, zoom 2: ${hiDpi}`);
  await cdp.send('Emulation.clearDeviceMetricsOverride');
  await page.keyboard.press('Control+Digit0');

  // L, B and F.
  await page.keyboard.press('l');
  check(await page.getAttribute('#loop', 'aria-pressed') === 'true', 'L does not turn Loop on');
  await page.keyboard.press('b');
  check(await page.inputValue('#background') === 'checker', 'B does not step to the checkerboard');
  await page.keyboard.press('f');
  const fitted = Number((await text('#zoom')).replace('×', ''));
  check(fitted > 1, `F fits walker at ${fitted}×`);

  // Play with Space: about 8 frames a second, twice that after ], and Space pauses.
  async function rate(ms) {
    return page.evaluate((ms) => new Promise((resolve) => {
      const node = document.getElementById('position');
      let changes = 0;
      const observer = new MutationObserver(() => { ++changes; });
      observer.observe(node, { childList: true, characterData: true, subtree: true });
      setTimeout(() => { observer.disconnect(); resolve((changes * 1000) / ms); }, ms);
    }), ms);
  }
  await page.keyboard.press('Space');
  const fps = await rate(2000);
  console.log(`playing at ${fps.toFixed(1)} frames a second`);
  check(fps >= 5 && fps <= 10, `plays at ${fps} frames a second, not about 8`);
  await page.keyboard.press(']');
  const faster = await rate(1500);
  console.log(`after ]: ${faster.toFixed(1)} frames a second`);
  check(faster > fps * 1.4, `] plays at ${faster} frames a second, not about twice ${fps}`);
  await page.keyboard.press('Space');
  const still = await position();
  await page.waitForTimeout(300);
  check(await position() === still && await page.getAttribute('#play', 'aria-label') === 'Play', 'Space does not pause');
  await page.keyboard.press('[');
  // Without Loop, playing stops on the last frame.
  for (const k of ['l', 'End', 'ArrowLeft', 'Space']) await page.keyboard.press(k);
  await page.waitForFunction(() => document.getElementById('play').getAttribute('aria-label') === 'Play', null, { timeout: 3000 }).catch(() => {});
  check(await position() === 'frame 8 of 8' && await page.getAttribute('#play', 'aria-label') === 'Play',
        `without Loop, playing from frame 7: "${await position()}", ${await page.getAttribute('#play', 'aria-label')}`);

  // Every form of frame 3 (or every frame), with the converter's names and bytes. Chromium lets
  // a page make ten downloads before it asks the user about more, so walker is opened afresh
  // every eight.
  let downloads = 0;
  async function walkerAtFrame3() {
    if (downloads++ % 8 === 0) {
      phases.push([loaded, requests.length]);
      await page.reload();
      await page.waitForSelector('html[data-ready="true"]', { timeout: 20000 });
      loaded = requests.length;
      await page.setInputFiles('#file-input', walker);
      await waitPosition('frame 1 of 8');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowRight');
    }
  }
  const forms = await page.$$eval('#form option', (os) => os.map((o) => o.value));
  for (const form of forms) {
    await walkerAtFrame3();
    const got = await exportForm(form);
    const single = /^(bmp|gif89a|gif87a|png|webp)$/.test(form);
    if (!got.name) check(false, `${form}: ${got.error}`);
    else sameFiles(got.files, native(['--form', form, ...(single ? ['--frame', '3'] : [])], [walker]), form);
  }
  for (const [form, options, args] of [
    ['png', { scale: 3, opaque: true }, ['--frame', '3', '--scale', '3', '--opaque']],
    ['sheet-png', { scale: 2 }, ['--scale', '2']],
    ['anim-transparent', { compact: true }, ['--compact']],
    ['anim-opaque', { fps: 8, loop: 3 }, ['--fps', '8', '--loop', '3']],
    ['anim-webp', { fps: 12 }, ['--fps', '12']],
  ]) {
    await walkerAtFrame3();
    const got = await exportForm(form, options);
    sameFiles(got.files, native(['--form', form, ...args], [walker]), `${form} ${args.join(' ')}`);
  }

  // A drop of several files on a fresh page: the first shown, a list to choose from, every file
  // in one ZIP as the converter writes them to one folder.
  phases.push([loaded, requests.length]);
  await page.reload();
  await page.waitForSelector('html[data-ready="true"]', { timeout: 20000 });
  loaded = requests.length;
  const drop = (files) => page.evaluateHandle((files) => {
    const transfer = new DataTransfer();
    for (const { name, base64 } of files) {
      transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
    }
    return transfer;
  }, files.map((f) => ({ name: path.basename(f), base64: fs.readFileSync(f).toString('base64') })));
  await page.dispatchEvent('#stage', 'drop', { dataTransfer: await drop([walker, coin, chest]) });
  check(await waitPosition('frame 1 of 8') === 'frame 1 of 8', `after the drop: "${await position()}"`);
  await page.keyboard.press('Control+Digit0');
  const dropped = await canvasDiffers(1, 1);
  check(!dropped, `dropped walker: ${dropped}`);
  const listed = async () => (await page.$$eval('#file-list button', (bs) => bs.map((b) => b.textContent))).join(' ');
  check(await listed() === 'walker.spr coin.spr chest.spr', `the list after the drop: ${await listed()}`);
  await page.click('#file-list li:nth-child(2) button');
  check(await waitPosition('frame 1 of 12') === 'frame 1 of 12', `coin from the list: "${await position()}"`);
  const every = await exportForm('all-gif89a', { button: '#export-all' });
  check(every.name === 'sprites-all-gif89a.zip', `export every file: ${every.name}`);
  sameFiles(every.files, native(['--form', 'all-gif89a'], [walker, coin, chest]), 'every file');
  // Frame 3 of each, which chest lacks: the others written, chest's reason shown.
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  const third = await exportForm('png', { button: '#export-all' });
  sameFiles(third.files, native(['--form', 'png', '--frame', '3'], [walker, coin]), 'frame 3 of every file');
  const lacks = spawnSync(exporter, ['-q', '--form', 'png', '--frame', '3', '--out-dir', path.join(work, 'lacks'), chest]).stderr.toString();
  check(`${third.error}\n` === lacks.replace(`pellmire-export: ${chest}`, 'chest.spr'),
        `frame 3 of chest: "${third.error}", not the converter's "${lacks}"`);

  // walker.spr once more: two files that would both write walker.gif, refused as the converter
  // refuses them, with nothing written.
  await page.dispatchEvent('#stage', 'drop', { dataTransfer: await drop([walker]) });
  check(await listed() === 'walker.spr coin.spr chest.spr walker.spr', `the list after a second drop: ${await listed()}`);
  const clash = await exportForm('anim-transparent', { button: '#export-all' });
  check(clash.name === null, `two walker.spr exported as ${clash.name}`);
  check(clash.error === 'walker.spr and walker.spr would both write walker.gif', `the clash: "${clash.error}"`);

  // A damaged file: its reason, and the frame shown before stays.
  await page.click('#file-list li:nth-child(2) button');
  await page.keyboard.press('End');
  await page.setInputFiles('#file-input', damaged);
  await page.waitForFunction(() => !document.getElementById('error').hidden, null, { timeout: 5000 }).catch(() => {});
  const message = await text('#error');
  check(message === `cut.spr: ${reason}`, `the damaged file's message: "${message}", not "cut.spr: ${reason}"`);
  check(await position() === 'frame 12 of 12' && await text('#file-name') === 'coin.spr',
        `after the damaged file: ${await text('#file-name')} "${await position()}"`);
  check((await page.getAttribute('#file-list li:nth-child(5) button', 'class')) === 'damaged', 'the damaged file is not marked in the list');

  // Frames of width or height 0 hold no pixel: shown as nothing, and nothing fails on them.
  await page.setInputFiles('#file-input', empty);
  check(await waitPosition('frame 1 of 3') === 'frame 1 of 3', `the sprite with empty frames: "${await position()}"`);
  for (const k of ['ArrowRight', 'f', 'End']) await page.keyboard.press(k);
  await page.mouse.move(300, 300);
  const blank = await page.evaluate(() => {
    const c = document.getElementById('frame');
    return [c.width, c.height, ...c.getContext('2d').getImageData(0, 0, 1, 1).data].join(' ');
  });
  check(await position() === 'frame 3 of 3' && blank === '1 1 0 0 0 0', `empty frame 3: "${await position()}", canvas ${blank}`);

  // The screenshot for the README: three samples dropped, walker's frame 3 fitted on the
  // checkerboard, the pointer over a pixel and a palette colour.
  phases.push([loaded, requests.length]);
  await page.reload();
  await page.waitForSelector('html[data-ready="true"]', { timeout: 20000 });
  loaded = requests.length;
  await page.dispatchEvent('#stage', 'drop', { dataTransfer: await drop([walker, coin, chest]) });
  await waitPosition('frame 1 of 8');
  for (const k of ['ArrowRight', 'ArrowRight', 'b', 'f']) await page.keyboard.press(k);
  await page.hover('#palette [data-index="20"]');
  check((await text('#swatch')).startsWith('index 20, colour '), `palette hover: "${await text('#swatch')}"`);
  const box = await page.locator('#frame').boundingBox();
  await page.mouse.move(box.x + box.width * 0.45, box.y + box.height * 0.3);
  check(/^pixel \d+, \d+: index \d+, colour \d+, \d+, \d+ #[0-9a-f]{6}/.test(await text('#pixel')), `pixel under the pointer: "${await text('#pixel')}"`);
  await page.screenshot({ path: path.join(outDir, 'web.png') });

  // The single-file build from file://: walker drawn as the converter's PNG, and an export.
  phases.push([loaded, requests.length]);
  const singleFile = path.join(site, '..', 'site-single', 'index.html');
  check(fs.existsSync(singleFile), `no single-file page at ${singleFile}`);
  if (fs.existsSync(singleFile)) {
    const before = requests.length;
    await page.goto(`file://${path.resolve(singleFile)}`);
    await page.waitForSelector('html[data-ready="true"]', { timeout: 20000 });
    loaded = requests.length;
    const fetched = requests.slice(before).filter((u) => !u.startsWith('data:'));
    check(fetched.join(' ') === `file://${path.resolve(singleFile)}`, `the single-file page fetched ${fetched.join(' ')}`);
    await page.setInputFiles('#file-input', walker);
    check(await waitPosition('frame 1 of 8') === 'frame 1 of 8', `file://: "${await position()}"`);
    await page.keyboard.press('Control+Digit0');
    await page.keyboard.press('Control+Equal');
    const d = await canvasDiffers(1, 2);
    check(!d, `file:// at zoom 2: ${d}`);
    const got = await exportForm('all-png');
    if (!got.name) check(false, `file:// all-png: ${got.error}`);
    else sameFiles(got.files, native(['--form', 'all-png'], [walker]), 'file:// all-png');
  }

  // Nothing but the page's own files, all of them before the first file was given.
  phases.push([loaded, requests.length]);
  const local = (u) => u.startsWith('blob:') || u.startsWith('data:');
  const foreign = requests.filter((u) => !u.startsWith(`${origin}/`) && !u.startsWith('file://') && !local(u));
  check(foreign.length === 0, `requests beyond the site: ${foreign.join(' ')}`);
  for (const [from, to] of phases) {
    const late = requests.slice(from, to).filter((u) => !local(u));
    check(late.length === 0, `requests after loading: ${late.join(' ')}`);
  }
  check(served.every((p) => p === '/' || fs.existsSync(path.join(site, p))), `the server was asked for ${served.join(' ')}`);
  check(errors.length === 0, `console errors: ${errors.join(' | ')}`);
} catch (e) {
  check(false, `stopped: ${e.stack ?? e}`);
} finally {
  await close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(`${failures.length ? failures.length : 'no'} failures`);
process.exit(failures.length ? 1 : 0);

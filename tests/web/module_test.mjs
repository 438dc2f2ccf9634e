// The web module against the native converter: the same files (names and bytes) for every form and
// option, the same --info object, the same reasons for damaged files and refused options; what
// open() gives the page, read against the native BMP files; and the single-file build the same.
//
//   PELLMIRE_EXPORT=path/to/pellmire-export PELLMIRE_SITE=build/web/site \
//   PELLMIRE_SITE_SINGLE=build/web/site-single PELLMIRE_SAMPLES=samples node --test module_test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { spr } from '../../tools/spr_file.mjs';

const exe = process.env.PELLMIRE_EXPORT;
const site = process.env.PELLMIRE_SITE;
const siteSingle = process.env.PELLMIRE_SITE_SINGLE;
const samples = process.env.PELLMIRE_SAMPLES;
assert.ok(exe && site && siteSingle && samples, 'PELLMIRE_EXPORT, PELLMIRE_SITE, PELLMIRE_SITE_SINGLE and PELLMIRE_SAMPLES');

const load = async (dir) => (await import(pathToFileURL(join(dir, 'pellmire.mjs')).href)).default();
const p = await load(site);
const work = mkdtempSync(join(tmpdir(), 'pellmire-web-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

// A figure with a transparent surround that changes from frame to frame.
function figure(w, h, k) {
  const px = new Uint8Array(w * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const dx = x - w / 2 - (k % 3), dy = y - h / 2;
      if (dx * dx * 4 + dy * dy < (w * w) / 3) px[y * w + x] = 1 + ((x + y + k) % 40) + ((x * y + k) % 7) * 30;
    }
  }
  return [w, h, px];
}

const sprites = {
  'walker.spr': readFileSync(join(samples, 'walker.spr')),
  'coin.spr': readFileSync(join(samples, 'coin.spr')),
  'chest.spr': readFileSync(join(samples, 'chest.spr')),
  // Odd widths (rows padded to 4 bytes), one frame (an animation of one), one pixel.
  'odd.spr': spr([figure(5, 7, 0), figure(13, 3, 1), figure(1, 9, 2)]),
  'one.spr': spr([figure(6, 6, 0)]),
  'dot.spr': spr([[1, 1, new Uint8Array([9])]]),
};

// The native converter's run: its files by name, or its reason.
function native(args, bytes, name) {
  const dir = mkdtempSync(join(work, 'run-'));
  const input = join(dir, 'in', name);
  mkdirSync(join(dir, 'in'));
  mkdirSync(join(dir, 'out'));
  writeFileSync(input, bytes);
  try {
    execFileSync(exe, ['-q', '-j', '1', ...args, '--out-dir', join(dir, 'out'), input], { stdio: 'pipe' });
  } catch (e) {
    // "pellmire-export: INPUT: REASON" or "pellmire-export: OUT/FILE: REASON", or a usage line
    // "pellmire-export: PROBLEM": the reason alone is the module's message.
    const line = e.stderr.toString().split('\n')[0].replace(/^pellmire-export: /, '');
    for (const path of [input, join(dir, 'out')]) {
      if (line.startsWith(path)) return { error: line.slice(line.indexOf(': ', path.length) + 2) };
    }
    return { error: line };
  }
  const files = {};
  for (const f of readdirSync(join(dir, 'out')).sort()) files[f] = readFileSync(join(dir, 'out', f));
  return { files };
}
function web(module, options, bytes, name) {
  try {
    const files = {};
    for (const f of module.convert(bytes, options, name)) files[f.name] = Buffer.from(f.data);
    return { files };
  } catch (e) {
    assert.ok(e instanceof Error);
    return { error: e.message };
  }
}
// The options object for converter arguments: ['--scale', '3', '--opaque'] -> {scale: '3', opaque: true}.
function optionsOf(args) {
  const options = {};
  for (let i = 0; i < args.length; i++) {
    const key = args[i].slice(2).replace(/-([a-z])/g, (_, c) => c.toUpperCase());
    if (i + 1 < args.length && !args[i + 1].startsWith('--')) options[key] = args[++i];
    else options[key] = true;
  }
  return options;
}
function assertSame(module, args, bytes, name, what) {
  const want = native(args, bytes, name);
  const got = web(module, optionsOf(args), bytes, name);
  if (want.error !== undefined || got.error !== undefined) {
    assert.equal(got.error, want.error, what);
    return;
  }
  assert.deepEqual(Object.keys(got.files).sort(), Object.keys(want.files), what);
  for (const f of Object.keys(want.files)) assert.ok(got.files[f].equals(want.files[f]), `${what}: ${f} differs`);
}

const forms = ['bmp', 'gif89a', 'gif87a', 'all-bmp', 'all-gif89a', 'all-gif87a', 'anim-transparent', 'anim-opaque',
  'png', 'all-png', 'sheet-png', 'webp', 'anim-webp'];
// Each option where it applies and where the converter refuses it: the refusals must match too.
const variants = [[], ['--compact'], ['--opaque'], ['--scale', '3'], ['--frame', '2'], ['--delay', '7'],
  ['--fps', '8', '--loop', '2'], ['--compact', '--fps', '30'], ['--max-sheet', '40', '--scale', '2']];

test('every form and option gives the native files, byte for byte, or its refusal', () => {
  for (const [name, bytes] of Object.entries(sprites)) {
    for (const form of forms) {
      for (const v of variants) assertSame(p, ['--form', form, ...v], bytes, name, `${name} ${form} ${v.join(' ')}`);
    }
  }
});

test('forms by the export dialog\'s number, and names drawn from the input\'s name', () => {
  const bytes = sprites['walker.spr'];
  for (const [args, name] of [[['--form', '7'], 'walker.spr'], [['--form', '4'], 'a.b.SPR'], [['--form', 'all-png'], 'x'],
    [['--form', 'sheet-png'], 'sprite.spr.spr'], [['--form', 'all-gif89a'], 'ab'], [['--form', 'gif89a'], 'héllo wörld.spr']]) {
    assertSame(p, args, bytes, name, `${args.join(' ')} ${name}`);
  }
  // A path gives its last name, as an input given itself does.
  assert.deepEqual(p.convert(bytes, { form: 'anim-opaque' }, 'some/folder/walk.spr').map((f) => f.name), ['walk.gif']);
  assert.deepEqual(p.convert(bytes, { form: 'png' }).map((f) => f.name), ['sprite.png']);
});

test('a large sprite grows the module\'s memory; its files and earlier answers stay right', () => {
  const big = spr(Array.from({ length: 120 }, (_, k) => figure(160, 150, k)));
  const before = p.convert(sprites['walker.spr'], { form: 'all-bmp' }, 'walker.spr');
  const copy = before.map((f) => Buffer.from(f.data));
  assertSame(p, ['--form', 'all-bmp'], big, 'big.spr', 'all-bmp of 120 frames');
  assertSame(p, ['--form', 'anim-transparent', '--compact'], big, 'big.spr', 'compact animation of 120 frames');
  before.forEach((f, i) => assert.ok(Buffer.from(f.data).equals(copy[i])));
});

// Where frame k (from 1) of an SPR file starts.
function frameStart(bytes, k) {
  let at = 8;
  for (let i = 1; i < k; i++) at += 6 + bytes.readInt16LE(at + 4);
  return at;
}
// Damaged files, each cut or changed where the reader must notice.
function damaged() {
  const walker = sprites['walker.spr'];
  const changed = (at, value) => { const b = Buffer.from(walker); b.writeInt16LE(value, at); return b; };
  return {
    'ends inside frame 6': changed(frameStart(walker, 6) + 4, 30000),
    'more frames than the file holds': changed(4, 300),
    'shorter than the palette': walker.subarray(0, 700),
    'wrong signature': Buffer.concat([Buffer.from('XX'), walker.subarray(2)]),
    'negative count': changed(4, -1),
    'negative width': changed(8, -4),
    'pixels in a frame of no width': spr([[0, 3, new Uint8Array([1, 2, 3])]]),
    'empty file': Buffer.alloc(0),
  };
}

test('damaged files: the converter\'s reasons, from convert, info and open', () => {
  const cases = damaged();
  for (const [what, bytes] of Object.entries(cases)) {
    const want = native(['--form', 'png'], bytes, 'bad.spr');
    assert.ok(want.error, `${what}: the converter refuses it`);
    assert.equal(web(p, { form: 'png' }, bytes, 'bad.spr').error, want.error, what);
    assert.deepEqual(p.info(bytes), { error: want.error }, what);
    assert.throws(() => p.open(bytes), { message: want.error }, what);
  }
  // One reason spelled out, so that both cannot drift together unseen.
  assert.throws(() => p.convert(cases['ends inside frame 6'], { form: 'gif89a' }), { message: 'The file ends inside frame 6.' });
});

test('the budget: --max-decoded as the converter reads it, for the frames and for what an option makes', () => {
  const bytes = sprites['walker.spr'];
  for (const args of [['--form', 'bmp', '--max-decoded', '4K'], ['--form', 'png', '--scale', '16', '--max-decoded', '100K'],
    ['--form', 'sheet-png', '--scale', '16', '--max-decoded', '1M'], ['--form', 'bmp', '--max-decoded', 'lots']]) {
    const want = native(args, bytes, 'walker.spr');
    assert.ok(want.error, args.join(' '));
    assert.equal(web(p, optionsOf(args), bytes, 'walker.spr').error, want.error, args.join(' '));
  }
  assert.deepEqual(p.info(bytes, { maxDecoded: '4K' }), { error: native(['--form', 'bmp', '--max-decoded', '4K'], bytes, 'w.spr').error });
});

test('options the page may not give, and values the converter refuses', () => {
  const bytes = sprites['coin.spr'];
  for (const [options, message] of [
    [{ form: 'png', jobs: 4 }, 'unknown option --jobs'],
    [{ form: 'png', outDir: '/tmp' }, 'unknown option --out-dir'],
    [{ form: 'png', info: true }, 'unknown option --info'],
    [{}, '--form is missing'],
    [{ form: 'tiff' }, /^unknown form "tiff"; the forms are bmp, /],
    [{ form: 'png', scale: 0 }, '--scale needs a whole number from 1 to 16, not "0"'],
    [{ form: 'gif89a', frame: 99 }, 'there is no frame 99: the sprite has 12 frames'],
  ]) {
    assert.throws(() => p.convert(bytes, options), { message }, JSON.stringify(options));
  }
  assert.throws(() => p.convert(bytes, { form: 'png' }, ''), TypeError);
  assert.throws(() => p.convert('not bytes', { form: 'png' }), TypeError);
});

test('info is the object --info --json prints, less the path', () => {
  for (const [name, bytes] of Object.entries(sprites)) {
    const file = join(work, name);
    writeFileSync(file, bytes);
    const line = JSON.parse(execFileSync(exe, ['--info', '--json', file]).toString());
    delete line.path;
    assert.deepEqual(p.info(bytes), line, name);
    assert.deepEqual(p.info(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length)), line, `${name} as an ArrayBuffer`);
  }
});

// An 8-bit BMP's rows (bottom-up, padded to 4 bytes) as width x height indexes, top row first, and
// its palette (blue, green, red, 0) as RGBA.
function bmpIndexes(bmp, width, height) {
  const offset = bmp.readUInt32LE(10);
  const stride = bmp.readInt32LE(18) + 3 & ~3;
  const px = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) px.set(bmp.subarray(offset + (height - 1 - y) * stride).subarray(0, width), y * width);
  return px;
}
function bmpPalette(bmp) {
  const rgba = new Uint8Array(1024);
  const at = 14 + bmp.readUInt32LE(14);
  for (let i = 0; i < 256; i++) rgba.set([bmp[at + i * 4 + 2], bmp[at + i * 4 + 1], bmp[at + i * 4], 255], i * 4);
  return rgba;
}

test('open gives each frame\'s indexes and the palette as the native BMP files hold them', () => {
  for (const [name, bytes] of Object.entries(sprites)) {
    const opened = p.open(bytes);
    const info = p.info(bytes);
    const bmps = native(['--form', 'all-bmp'], bytes, name).files;
    assert.equal(opened.frames.length, info.frames, name);
    opened.frames.forEach((frame, k) => {
      const bmp = Object.values(bmps)[k];
      assert.equal(frame.width, info.frame_list[k].width, `${name} ${k + 1}`);
      assert.equal(frame.height, info.frame_list[k].height, `${name} ${k + 1}`);
      assert.equal(frame.pixels.length, frame.width * frame.height);
      assert.deepEqual(frame.pixels, bmpIndexes(bmp, frame.width, frame.height), `${name} frame ${k + 1}`);
    });
    assert.deepEqual(opened.palette, bmpPalette(Object.values(bmps)[0]), `${name} palette`);
  }
});

test('the single-file build gives the same answers, with nothing beside it', async () => {
  const single = await load(siteSingle);
  assert.deepEqual(readdirSync(siteSingle).filter((f) => f.endsWith('.wasm')), []);
  const bytes = sprites['walker.spr'];
  assert.deepEqual(single.info(bytes), p.info(bytes));
  for (const form of forms) {
    const a = single.convert(bytes, { form }, 'walker.spr');
    const b = p.convert(bytes, { form }, 'walker.spr');
    assert.deepEqual(a.map((f) => f.name), b.map((f) => f.name), form);
    a.forEach((f, i) => assert.ok(Buffer.from(f.data).equals(Buffer.from(b[i].data)), `${form} ${f.name}`));
  }
  assert.throws(() => single.open(damaged()['ends inside frame 6']), { message: 'The file ends inside frame 6.' });
});

// The page: opens SPR files with the converter's own code compiled to WebAssembly, shows their
// frames and palette, plays them as the desktop viewer does, and exports them with the
// converter's names and bytes. Everything happens in this page; nothing is sent anywhere.

const $ = (id) => document.getElementById(id);

// Every form the converter writes, in its help's order, with the options each takes.
const FORMS = [
  { form: 'bmp', group: 'The frame shown', label: 'BMP', frame: true },
  { form: 'gif89a', group: 'The frame shown', label: 'GIF89a, transparent', frame: true, compact: true },
  { form: 'gif87a', group: 'The frame shown', label: 'GIF87a', frame: true, compact: true },
  { form: 'png', group: 'The frame shown', label: 'PNG', frame: true, scale: true, opaque: true },
  { form: 'all-bmp', group: 'Every frame, numbered files', label: 'BMP' },
  { form: 'all-gif89a', group: 'Every frame, numbered files', label: 'GIF89a', compact: true },
  { form: 'all-gif87a', group: 'Every frame, numbered files', label: 'GIF87a', compact: true },
  { form: 'all-png', group: 'Every frame, numbered files', label: 'PNG', scale: true, opaque: true },
  { form: 'anim-transparent', group: 'Animation', label: 'GIF, transparent', compact: true, fps: true, loop: true },
  { form: 'anim-opaque', group: 'Animation', label: 'GIF, opaque', compact: true, fps: true, loop: true },
  { form: 'sheet-png', group: 'Every frame in one file', label: 'PNG sheet and JSON', scale: true, opaque: true, fps: true },
  { form: 'webp', group: 'The frame shown', label: 'WebP, lossless', frame: true, opaque: true },
  { form: 'anim-webp', group: 'Animation', label: 'WebP, lossless', opaque: true, fps: true, loop: true },
];
const BACKGROUNDS = ['colour0', 'checker', 'black', 'white'];
const SPEEDS = [1, 2, 4, 8, 16, 32, 64];
const MAX_ZOOM = 16;

const state = {
  files: [],        // {name, bytes, sprite | null, error | null}
  current: -1,      // index in files of the sprite shown
  sprite: null,     // {frames: [{width, height, pixels}], colours: Uint32Array(256) of RGBA bytes, rgb: [[r, g, b], …]}
  frame: 0,
  zoom: 1,
  background: 'colour0',
  loop: false,
  fps: 8,
  timer: 0,
  playing: false,
};
// What the tests and the benchmark read: when the last file was given and its first frame shown,
// and how long the last export of the current file took (ms, performance.now()).
window.pellmireTiming = { given: 0, shown: 0, exported: 0 };

// The module and the ZIP library load while the page starts, so that a file given later is
// drawn at once and the page fetches nothing once it is up. The single-file build for file://
// hands both over as globals, since such a page can fetch no module beside it.
const ready = (async () => {
  const factory = globalThis.pellmireFactory ?? (await import('./pellmire.mjs')).default;
  return factory();
})();
const zipper = globalThis.fflate ? Promise.resolve(globalThis.fflate) : import('./fflate.js');
Promise.all([ready, zipper]).then(() => { document.documentElement.dataset.ready = 'true'; },
           (e) => showError(`The converter could not be loaded: ${e.message ?? e}`));

// ---- reading ----

// The module's sprite as the page draws it: its frames of palette indexes, and the 256 colours
// as canvas pixels (index 0 transparent, as in the PNG form) and as red, green and blue.
function spriteFrom({ frames, palette }) {
  const colours = new Uint32Array(256);
  const bytes = new Uint8Array(colours.buffer);
  const rgb = [];
  for (let i = 0; i < 256; ++i) {
    const [r, g, b] = palette.subarray(i * 4, i * 4 + 3);
    rgb.push([r, g, b]);
    bytes.set([r, g, b, i === 0 ? 0 : 255], i * 4);
  }
  return { frames, colours, rgb };
}

async function openFile(entry) {
  const p = await ready;
  try {
    return spriteFrom(p.open(entry.bytes));
  } catch (e) {
    entry.error = e.message ?? String(e);
    return null;
  }
}

// Files given by the picker or a drop: the first is shown, the rest listed.
async function giveFiles(fileList) {
  const given = performance.now();
  const files = Array.from(fileList);
  if (!files.length) return;
  // A dropped folder comes as a file that cannot be read: listed with that reason.
  const entries = await Promise.all(files.map(async (f) => {
    try {
      return { name: f.name, bytes: new Uint8Array(await f.arrayBuffer()), sprite: null, error: null };
    } catch (e) {
      return { name: f.name, bytes: null, sprite: null, error: `it cannot be read (${e.message ?? e})` };
    }
  }));
  const first = state.files.length;
  state.files.push(...entries);
  renderFileList();
  await choose(first, given);
}

async function choose(index, given = performance.now()) {
  const entry = state.files[index];
  if (!entry) return;
  if (!entry.sprite && !entry.error) entry.sprite = await openFile(entry);
  if (entry.sprite?.frames.length === 0) {
    entry.sprite = null;
    entry.error = 'it holds no frames';
  }
  if (!entry.sprite) {
    // A damaged file leaves what was shown as it was.
    showError(`${entry.name}: ${entry.error}`);
    renderFileList();
    return;
  }
  hideError();
  pause();
  // The first sprite opens fitted to the view; after that the zoom stays as it was chosen.
  const first = !state.sprite;
  state.current = index;
  state.sprite = entry.sprite;
  state.frame = 0;
  $('file-name').textContent = entry.name;
  $('drop-hint').hidden = true;
  renderFileList();
  renderPalette();
  updateControls();
  if (first) fit();
  else draw();
  requestAnimationFrame(() => {
    window.pellmireTiming = { ...window.pellmireTiming, given, shown: performance.now() };
  });
}

// ---- drawing ----

const canvas = $('frame');
const context = canvas.getContext('2d');
const scratch = document.createElement('canvas');
const scratchContext = scratch.getContext('2d');

// Canvas pixels per frame pixel: the zoom times the screen's pixel ratio, rounded to a whole
// number so that every frame pixel is the same square of screen pixels.
function deviceScale() {
  return Math.max(1, Math.round(state.zoom * (window.devicePixelRatio || 1)));
}

function draw() {
  const sprite = state.sprite;
  if (!sprite) return;
  const f = sprite.frames[state.frame];
  const scale = deviceScale();
  const ratio = window.devicePixelRatio || 1;
  canvas.width = Math.max(1, f.width * scale);
  canvas.height = Math.max(1, f.height * scale);
  canvas.style.width = `${(f.width * scale) / ratio}px`;
  canvas.style.height = `${(f.height * scale) / ratio}px`;
  context.clearRect(0, 0, canvas.width, canvas.height);
  if (f.width > 0 && f.height > 0) {
    const image = new ImageData(f.width, f.height);
    const out = new Uint32Array(image.data.buffer);
    const { pixels } = f;
    for (let i = 0; i < out.length; ++i) out[i] = sprite.colours[pixels[i]];
    scratch.width = f.width;
    scratch.height = f.height;
    scratchContext.putImageData(image, 0, 0);
    context.imageSmoothingEnabled = false;
    context.drawImage(scratch, 0, 0, canvas.width, canvas.height);
  }
  $('position').textContent = `frame ${state.frame + 1} of ${sprite.frames.length}`;
  $('zoom').textContent = `${state.zoom}×`;
  $('frame').setAttribute('aria-label', `${state.files[state.current].name}, frame ${state.frame + 1} of ${sprite.frames.length}, ${f.width} × ${f.height}`);
}

function setBackground(name) {
  state.background = name;
  const stage = $('stage');
  for (const b of BACKGROUNDS) stage.classList.toggle(`bg-${b}`, b === name);
  if (state.sprite) {
    const [r, g, b] = state.sprite.rgb[0];
    stage.style.setProperty('--colour0', `rgb(${r}, ${g}, ${b})`);
  }
  $('background').value = name;
}

function setZoom(zoom) {
  state.zoom = Math.min(MAX_ZOOM, Math.max(1, zoom));
  draw();
  $('zoom').textContent = `${state.zoom}×`;
}

// The largest whole zoom at which the widest and the tallest frame fit the stage.
function fit() {
  if (!state.sprite) return;
  const stage = $('stage');
  const w = Math.max(1, ...state.sprite.frames.map((f) => f.width));
  const h = Math.max(1, ...state.sprite.frames.map((f) => f.height));
  const room = Math.floor(Math.min((stage.clientWidth - 16) / w, (stage.clientHeight - 16) / h));
  setZoom(Math.max(1, Math.min(MAX_ZOOM, room)));
}

// ---- playback ----

function step(to) {
  if (!state.sprite) return;
  const n = state.sprite.frames.length;
  state.frame = Math.min(n - 1, Math.max(0, to));
  draw();
}

function play() {
  if (!state.sprite || state.playing) return;
  if (state.frame === state.sprite.frames.length - 1 && !state.loop) state.frame = 0;
  state.playing = true;
  let next = performance.now() + 1000 / state.fps;
  const tick = () => {
    const n = state.sprite.frames.length;
    if (state.frame + 1 < n) state.frame += 1;
    else if (state.loop) state.frame = 0;
    else { pause(); return; }
    draw();
    // Timed from the start rather than from each tick, so that late ticks do not add up; but a
    // page held back for long (a hidden tab) goes on from now rather than racing to catch up.
    next = Math.max(next + 1000 / state.fps, performance.now() - 1000 / state.fps);
    state.timer = setTimeout(tick, Math.max(0, next - performance.now()));
  };
  state.timer = setTimeout(tick, Math.max(0, next - performance.now()));
  updateControls();
}

function pause() {
  clearTimeout(state.timer);
  state.playing = false;
  updateControls();
}

function setSpeed(fps) {
  state.fps = fps;
  $('speed').value = String(fps);
  if (state.playing) { pause(); play(); }
}

function updateControls() {
  const open = !!state.sprite;
  for (const id of ['first', 'prev', 'play', 'next', 'last', 'loop', 'export']) $(id).disabled = !open;
  $('play').classList.toggle('playing', state.playing);
  $('play').setAttribute('aria-label', state.playing ? 'Pause' : 'Play');
  $('loop').setAttribute('aria-pressed', String(state.loop));
  const several = state.files.length > 1;
  $('export-all').hidden = !several;
  $('export-all').disabled = !several;
}

// ---- palette and pixel ----

function hex([r, g, b]) {
  return `#${[r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('')}`;
}
function colourText(i) {
  const c = state.sprite.rgb[i];
  return `index ${i}, colour ${c.join(', ')} ${hex(c)}${i === 0 ? ' (transparent)' : ''}`;
}

function renderPalette() {
  const grid = $('palette');
  grid.textContent = '';
  for (let row = 0; row < 16; ++row) {
    const line = document.createElement('div');
    line.setAttribute('role', 'row');
    for (let col = 0; col < 16; ++col) {
      const i = row * 16 + col;
      const cell = document.createElement('div');
      cell.setAttribute('role', 'gridcell');
      cell.className = 'swatch';
      cell.style.background = hex(state.sprite.rgb[i]);
      cell.title = colourText(i);
      cell.dataset.index = String(i);
      line.append(cell);
    }
    grid.append(line);
  }
  setBackground(state.background);
}

$('palette').addEventListener('pointerover', (e) => {
  const i = e.target.dataset?.index;
  if (i !== undefined && state.sprite) $('swatch').textContent = colourText(Number(i));
});

canvas.addEventListener('pointermove', (e) => {
  if (!state.sprite) return;
  const f = state.sprite.frames[state.frame];
  const box = canvas.getBoundingClientRect();
  const x = Math.floor(((e.clientX - box.left) / box.width) * f.width);
  const y = Math.floor(((e.clientY - box.top) / box.height) * f.height);
  if (x < 0 || y < 0 || x >= f.width || y >= f.height) return;
  $('pixel').textContent = `pixel ${x}, ${y}: ${colourText(f.pixels[y * f.width + x])}`;
});
canvas.addEventListener('pointerleave', () => { $('pixel').innerHTML = '&nbsp;'; });

// ---- files list and errors ----

function renderFileList() {
  const box = $('file-list-box');
  const list = $('file-list');
  box.hidden = state.files.length < 2;
  list.textContent = '';
  state.files.forEach((f, i) => {
    const item = document.createElement('li');
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = f.name;
    button.title = f.error ?? f.name;
    if (i === state.current) button.setAttribute('aria-current', 'true');
    if (f.error) button.classList.add('damaged');
    button.addEventListener('click', () => choose(i));
    item.append(button);
    list.append(item);
  });
}

function showError(text) {
  const box = $('error');
  box.textContent = text;
  box.hidden = false;
}
function hideError() { $('error').hidden = true; }

// ---- export ----

function formInfo() { return FORMS.find((f) => f.form === $('form').value); }

function optionsFor(info) {
  const options = { form: info.form };
  if (info.frame) options.frame = state.frame + 1;
  if (info.scale) options.scale = Math.min(16, Math.max(1, Number($('scale').value) || 1));
  if (info.opaque && $('opaque').checked) options.opaque = true;
  if (info.compact && $('compact').checked) options.compact = true;
  // Empty fields leave the converter's defaults: a second a frame, looping forever.
  const fps = $('fps').value.trim();
  if (info.fps && fps !== '') options.fps = Math.min(100, Math.max(1, Math.round(Number(fps)) || 1));
  const plays = $('plays').value.trim();
  if (info.loop && plays !== '') options.loop = Math.max(0, Math.round(Number(plays)) || 0);
  return options;
}

function download(name, data, type = 'application/octet-stream') {
  const url = URL.createObjectURL(new Blob([data], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

async function zip(files) {
  const { zipSync } = await zipper;
  // The images are compressed already: stored as they are, the ZIP is made at once.
  return zipSync(Object.fromEntries(files.map((f) => [f.name, f.data])), { level: 0 });
}

const stem = (name) => name.replace(/\.spr$/i, '');

async function exportCurrent() {
  if (!state.sprite) return;
  const started = performance.now();
  const p = await ready;
  const info = formInfo();
  const entry = state.files[state.current];
  try {
    const files = p.convert(entry.bytes, optionsFor(info), entry.name);
    hideError();
    if (files.length === 1) download(files[0].name, files[0].data);
    else download(`${stem(entry.name)}-${info.form}.zip`, await zip(files), 'application/zip');
    window.pellmireTiming.exported = performance.now() - started;
  } catch (e) {
    showError(`${entry.name}: ${e.message ?? e}`);
  }
}

// Every file given, in one ZIP, as the converter writes them into one folder: the frame forms
// write the frame number shown; a file that fails (damaged, or without that frame) is reported
// with the converter's reason and the others written; two that would write the same name stop it
// all, before anything is written.
async function exportAll() {
  const p = await ready;
  const info = formInfo();
  const options = optionsFor(info);
  const files = [];
  const writer = new Map();  // file name → the sprite that writes it
  const failures = [];
  for (const entry of state.files) {
    let written = [];
    try {
      if (!entry.bytes) throw new Error(entry.error);
      written = p.convert(entry.bytes, options, entry.name);
    } catch (e) {
      failures.push(`${entry.name}: ${e.message ?? e}`);
    }
    for (const f of written) {
      if (writer.has(f.name)) {
        showError(`${writer.get(f.name)} and ${entry.name} would both write ${f.name}`);
        return;
      }
      writer.set(f.name, entry.name);
      files.push(f);
    }
  }
  if (files.length) download(`sprites-${info.form}.zip`, await zip(files), 'application/zip');
  if (failures.length) showError(failures.join('\n'));
  else hideError();
}

function renderForms() {
  const select = $('form');
  const groups = new Map();
  for (const f of FORMS) {
    if (!groups.has(f.group)) {
      const group = document.createElement('optgroup');
      group.label = f.group;
      groups.set(f.group, group);
      select.append(group);
    }
    const option = document.createElement('option');
    option.value = f.form;
    option.textContent = `${f.label} (${f.form})`;
    groups.get(f.group).append(option);
  }
  select.value = 'anim-transparent';
  showFormOptions();
}

function showFormOptions() {
  const info = formInfo();
  $('scale-field').hidden = !info.scale;
  $('opaque-field').hidden = !info.opaque;
  $('compact-field').hidden = !info.compact;
  $('fps-field').hidden = !info.fps;
  $('plays-field').hidden = !info.loop;
  $('form-note').textContent = info.frame ? 'Writes the frame shown.' : 'Writes every frame.';
}

// ---- input ----

$('file-input').addEventListener('change', (e) => {
  giveFiles(e.target.files);
  e.target.value = '';
});

// Files dropped anywhere on the page.
for (const type of ['dragenter', 'dragover']) {
  document.addEventListener(type, (e) => {
    e.preventDefault();
    document.body.classList.add('dragging');
  });
}
document.addEventListener('dragleave', (e) => {
  if (!e.relatedTarget) document.body.classList.remove('dragging');
});
document.addEventListener('drop', (e) => {
  e.preventDefault();
  document.body.classList.remove('dragging');
  if (e.dataTransfer?.files?.length) giveFiles(e.dataTransfer.files);
});

$('first').addEventListener('click', () => step(0));
$('prev').addEventListener('click', () => step(state.frame - 1));
$('next').addEventListener('click', () => step(state.frame + 1));
$('last').addEventListener('click', () => step(Infinity));
$('play').addEventListener('click', () => (state.playing ? pause() : play()));
$('loop').addEventListener('click', () => { state.loop = !state.loop; updateControls(); });
$('speed').addEventListener('change', (e) => setSpeed(Number(e.target.value)));
$('zoom-in').addEventListener('click', () => setZoom(state.zoom + 1));
$('zoom-out').addEventListener('click', () => setZoom(state.zoom - 1));
$('zoom-1').addEventListener('click', () => setZoom(1));
$('fit').addEventListener('click', fit);
$('background').addEventListener('change', (e) => setBackground(e.target.value));
$('form').addEventListener('change', showFormOptions);
$('export').addEventListener('click', exportCurrent);
$('export-all').addEventListener('click', exportAll);
// Moved to a screen of another pixel ratio (or zoomed by the browser): drawn again, still crisp.
(function watchRatio() {
  window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', () => {
    draw();
    watchRatio();
  }, { once: true });
})();

// The desktop viewer's keys. A key that stands for a button clicks it, so it does nothing
// while the button is disabled.
document.addEventListener('keydown', (e) => {
  const target = e.target;
  const typing = target instanceof HTMLInputElement && target.type !== 'checkbox' && target.type !== 'file'
    || target instanceof HTMLSelectElement;
  const ctrl = e.ctrlKey || e.metaKey;
  const click = (id) => { e.preventDefault(); $(id).click(); };
  if (ctrl) {
    if (e.key === '+' || e.key === '=') click('zoom-in');
    else if (e.key === '-') click('zoom-out');
    else if (e.key === '0') click('zoom-1');
    else if (e.key === 'o' || e.key === 'O') click('file-input');
    return;
  }
  if (typing || e.altKey) return;
  switch (e.key) {
    case 'ArrowLeft': click('prev'); break;
    case 'ArrowRight': click('next'); break;
    case 'Home': click('first'); break;
    case 'End': click('last'); break;
    case ' ': click('play'); break;
    case 'l': case 'L': click('loop'); break;
    case '[': e.preventDefault(); setSpeed(SPEEDS[Math.max(0, SPEEDS.indexOf(state.fps) - 1)]); break;
    case ']': e.preventDefault(); setSpeed(SPEEDS[Math.min(SPEEDS.length - 1, SPEEDS.indexOf(state.fps) + 1)]); break;
    case 'f': case 'F': click('fit'); break;
    case 'b': case 'B':
      e.preventDefault();
      setBackground(BACKGROUNDS[(BACKGROUNDS.indexOf(state.background) + 1) % BACKGROUNDS.length]);
      break;
    case '?': case 'F1':
      e.preventDefault();
      $('keys').open = !$('keys').open;
      break;
    case 'PageDown': case 'PageUp': {
      e.preventDefault();
      const to = state.current + (e.key === 'PageDown' ? 1 : -1);
      if (to >= 0 && to < state.files.length) choose(to);
      break;
    }
    default: break;
  }
});

renderForms();
updateControls();

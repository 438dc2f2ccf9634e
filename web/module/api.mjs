import createCore from './pellmire-core.mjs';

// The converter in the browser and in Node: sprite bytes in, the files pellmire-export writes out,
// with the same names and bytes. See docs/web.md.
//
//   const p = await (await import('./pellmire.mjs')).default();
//   p.info(bytes)                    -> the object `pellmire-export --info --json` prints, less the path
//   p.convert(bytes, options, name)  -> [{name, data: Uint8Array}], the files of `--out-dir DIR name`
//   p.open(bytes)                    -> {frames: [{width, height, pixels}], palette: Uint8Array(1024)}
//
// Every call copies its answer out of the module's memory, so what it returns stays valid after
// later calls. Failures are thrown as Error objects with the converter's reason.

// Set when the module is inside this file (the single-file build).
const embeddedWasm = false;

const runsInNode = typeof process === 'object' && typeof process.versions === 'object' &&
  typeof process.versions.node === 'string' && typeof window === 'undefined';

// Where the module is, beside this file.
function wasmUrl() {
  return new URL('pellmire.wasm', import.meta.url);
}

// The options object as the converter's options: {scale: 2, opaque: true, maxDecoded: '512M'} is
// --scale=2 --opaque --max-decoded=512M. A false or missing option is not given.
function optionArguments(options) {
  const args = [];
  for (const [key, value] of Object.entries(options ?? {})) {
    if (value === undefined || value === null || value === false) continue;
    const name = '--' + key.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase());
    args.push(value === true ? name : `${name}=${value}`);
  }
  return args;
}

async function createPellmire(moduleOptions = {}) {
  const coreOptions = {
    print: () => {},
    printErr: () => {},
    locateFile: (file) => (file.endsWith('.wasm') ? wasmUrl().href : file),
    ...moduleOptions,
  };
  // Node's fetch takes no file: URL, so Node reads the module itself.
  if (!embeddedWasm && runsInNode && !coreOptions.wasmBinary) {
    const { readFile } = await import('node:fs/promises');
    coreOptions.wasmBinary = await readFile(wasmUrl());
  }
  const core = await createCore(coreOptions);
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();

  // The module's memory grows as it allocates, and a grown memory is a new buffer: the view is
  // taken afresh (emscripten renews core.HEAPU8 on growth) for every read and write.
  const heap = () => core.HEAPU8;

  // Copies bytes into the module's memory; the caller frees the pointer.
  function copyIn(bytes) {
    const ptr = core._malloc(Math.max(bytes.length, 1));
    if (ptr === 0) throw new Error('Not enough memory');
    heap().set(bytes, ptr);
    return ptr;
  }

  function text(ptr) {
    const h = heap();
    let end = ptr;
    while (h[end] !== 0) end++;
    return decoder.decode(h.subarray(ptr, end));
  }

  function asBytes(bytes) {
    if (bytes instanceof Uint8Array) return bytes;
    if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
    if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    throw new TypeError('the sprite must be bytes: a Uint8Array, an ArrayBuffer or a typed array');
  }

  // Calls `call(spritePtr, size, optionsPtr, optionCount, ...)` and hands its answer to `read`
  // before releasing it; the answer's error is thrown.
  function withAnswer(bytes, options, extra, call, read) {
    const sprite = asBytes(bytes);
    const args = optionArguments(options);
    const packed = encoder.encode(args.map((a) => a + '\0').join(''));
    const pointers = [copyIn(sprite), copyIn(packed)];
    for (const s of extra) pointers.push(copyIn(encoder.encode(s + '\0')));
    let answer = 0;
    try {
      answer = call(pointers[0], sprite.length, pointers[1], args.length, ...pointers.slice(2));
      const error = text(core._pm_error(answer));
      if (answer === 0 || error !== '') throw new Error(error);
      return read(answer);
    } finally {
      if (answer !== 0) core._pm_release(answer);
      for (const p of pointers) core._free(p);
    }
  }

  function blob(answer, i) {
    const ptr = core._pm_data(answer, i);
    const size = core._pm_size(answer, i);
    return heap().slice(ptr, ptr + size);
  }

  // Only the reader's budget applies to reading.
  const readOptions = (options) => (options && options.maxDecoded !== undefined ? { maxDecoded: options.maxDecoded } : {});

  return {
    info(bytes, options = {}) {
      return withAnswer(bytes, readOptions(options), [], core._pm_info,
        (answer) => JSON.parse(text(core._pm_text(answer))));
    },

    convert(bytes, options = {}, name = 'sprite.spr') {
      if (typeof name !== 'string' || name === '') throw new TypeError('the input needs a name, such as sprite.spr');
      return withAnswer(bytes, options, [name], core._pm_convert, (answer) => {
        const files = [];
        const n = core._pm_count(answer);
        for (let i = 0; i < n; i++) files.push({ name: text(core._pm_name(answer, i)), data: blob(answer, i) });
        return files;
      });
    },

    open(bytes, options = {}) {
      return withAnswer(bytes, readOptions(options), [], core._pm_open, (answer) => {
        const sizes = JSON.parse(text(core._pm_text(answer)));
        const frames = sizes.map(([width, height], i) => ({ width, height, pixels: blob(answer, i) }));
        return { frames, palette: blob(answer, sizes.length) };
      });
    },
  };
}

export default createPellmire;

// Chromium decodes image files with WebCodecs' ImageDecoder (which composites animated GIF and
// WebP frames as the browser shows them), draws each frame on a canvas and compares the RGBA with
// what it decodes from the files it is checked against. Fully transparent pixels compare equal
// whatever their colour.
//
// usage: node decode_check.mjs CHECKS.json
// CHECKS.json: [{"name", "file", "same": FILE}           every frame equal to FILE's, and as many
//               {"name", "file", "frames": [{"png", "at"}]}   the frame shown at "at" ms equal to
//                                                           the PNG on a transparent canvas
//               ...]
// Prints a line per failure and exits 1 on any.
import fs from 'node:fs';
import path from 'node:path';
import { openPage } from './chromium.mjs';

const checks = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const files = [];  // served as /file/N
const served = (file) => { files.push(file); return `/file/${files.length - 1}`; };
const types = { '.gif': 'image/gif', '.webp': 'image/webp', '.png': 'image/png' };
const typed = (file) => ({ url: served(file), type: types[path.extname(file)] });
const jobs = checks.map((c) => ({
  name: c.name,
  file: typed(c.file),
  same: c.same ? typed(c.same) : null,
  frames: c.frames ? c.frames.map((f) => ({ png: typed(f.png), at: f.at })) : null,
}));

const { page, close } = await openPage((url) => {
  if (url.pathname === '/') return { body: '<!doctype html><title>decode</title>', contentType: 'text/html' };
  const m = url.pathname.match(/^\/file\/(\d+)$/);
  return m ? { body: fs.readFileSync(files[Number(m[1])]), contentType: 'application/octet-stream' } : null;
});
let failures = [];
try {
  failures = await page.evaluate(async (jobs) => {
    // Every frame of a file: {width, height, timestamp (µs), rgba}, and the repetition count.
    async function decodeAll({ url, type }) {
      const data = await (await fetch(url)).arrayBuffer();
      const decoder = new ImageDecoder({ data, type, colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
      await decoder.tracks.ready;
      const track = decoder.tracks.selectedTrack;
      const frames = [];
      for (let i = 0; i < track.frameCount; ++i) {
        const { image } = await decoder.decode({ frameIndex: i });
        const canvas = new OffscreenCanvas(image.displayWidth, image.displayHeight);
        const context = canvas.getContext('2d', { willReadFrequently: true });
        context.drawImage(image, 0, 0);
        frames.push({ width: canvas.width, height: canvas.height, timestamp: image.timestamp,
                      rgba: context.getImageData(0, 0, canvas.width, canvas.height).data });
        image.close();
      }
      const repetitions = track.repetitionCount;
      decoder.close();
      return { frames, repetitions };
    }
    // "" when equal, else what differs; `b` is placed at the top-left corner of a's size.
    function differs(a, b) {
      if (a.width < b.width || a.height < b.height) return `${a.width}x${a.height} against ${b.width}x${b.height}`;
      let wrong = 0;
      for (let y = 0; y < a.height; ++y) {
        for (let x = 0; x < a.width; ++x) {
          const i = (y * a.width + x) * 4;
          const inside = x < b.width && y < b.height;
          const j = (y * b.width + x) * 4;
          const pb = inside ? [b.rgba[j], b.rgba[j + 1], b.rgba[j + 2], b.rgba[j + 3]] : [0, 0, 0, 0];
          const pa = [a.rgba[i], a.rgba[i + 1], a.rgba[i + 2], a.rgba[i + 3]];
          if (pa[3] === 0 && pb[3] === 0) continue;
          if (pa.some((v, k) => v !== pb[k])) ++wrong;
        }
      }
      return wrong ? `${wrong} pixels differ` : '';
    }
    const failures = [];
    for (const job of jobs) {
      const got = await decodeAll(job.file);
      if (job.same) {
        const want = await decodeAll(job.same);
        if (got.frames.length !== want.frames.length) {
          failures.push(`${job.name}: ${got.frames.length} frames, not ${want.frames.length}`);
          continue;
        }
        if (got.repetitions !== want.repetitions) {
          failures.push(`${job.name}: repetition count ${got.repetitions}, not ${want.repetitions}`);
        }
        got.frames.forEach((f, k) => {
          const d = differs(f, want.frames[k]);
          if (d) failures.push(`${job.name} frame ${k + 1}: ${d}`);
        });
      }
      for (const [k, { png, at }] of (job.frames ?? []).entries()) {
        const shown = got.frames.filter((f) => f.timestamp <= at * 1000).pop();
        const want = (await decodeAll(png)).frames[0];
        const d = shown ? differs(shown, want) : 'no frame shown';
        if (d) failures.push(`${job.name} frame ${k + 1} at ${at} ms: ${d}`);
      }
    }
    return failures;
  }, jobs);
} finally {
  await close();
}
for (const f of failures) console.log('FAIL:', f);
console.log(`${checks.length} files, ${failures.length} failures`);
process.exit(failures.length ? 1 : 0);

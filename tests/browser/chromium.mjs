// Chromium for the tests that check what a browser makes of the files and of the web page:
// Debian's chromium (or the one PELLMIRE_CHROMIUM names), started by Playwright headless, with a
// fresh profile and nothing that reaches the network (launch), and pages served from memory at
// http://127.0.0.1/ (a secure origin, so WebCodecs is there) without a socket (openPage).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// The browser's path, or null when there is none.
export function chromiumPath() {
  if (process.env.PELLMIRE_CHROMIUM) return process.env.PELLMIRE_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  return null;
}

// A page at http://127.0.0.1/ whose requests `serve(url)` answers: {body, contentType}, or null
// for a 404. Returns {page, close}.
export async function openPage(serve) {
  const { context, close } = await launch();
  await context.route('**/*', async (route) => {
    const answer = serve(new URL(route.request().url()));
    if (answer) await route.fulfill({ status: 200, body: answer.body, contentType: answer.contentType });
    else await route.fulfill({ status: 404, body: '' });
  });
  const page = context.pages()[0] ?? await context.newPage();
  page.on('console', (m) => console.log('page:', m.text()));
  await page.goto('http://127.0.0.1/');
  return { page, close };
}

// The browser with a fresh profile; `options` are Playwright's context options (viewport,
// acceptDownloads, …). Returns {context, close}.
export async function launch(options = {}) {
  const { chromium } = await import('playwright-core');
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pellmire-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--no-first-run'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');  // Chromium will not start as root otherwise
  const context = await chromium.launchPersistentContext(profile, { executablePath: chromiumPath(), headless: true, args, ...options });
  return {
    context,
    close: async () => {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

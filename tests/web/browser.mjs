// What the web tests share: the site served over HTTP by Node's own server, headless Chromium
// started once and driven through its DevTools protocol over the pipe that
// --remote-debugging-pipe opens on file descriptors 3 (commands) and 4 (replies), real key and
// mouse events, and the checks' tally. No npm packages.
import {spawn} from 'node:child_process';
import {readFileSync, mkdtempSync, rmSync, existsSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import zlib from 'node:zlib';
import {join, extname, dirname, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

export const sourceRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

export function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

// A cold start to the first frame takes up to half a minute on a busy machine; every wait is
// for an event, bounded by this.
export const EVENT_TIMEOUT_MS = 180000;

// The checks' tally: each check prints one line with what was expected and observed.
export const tally = {failures: 0};
export function check(condition, what) {
  console.log(`${condition ? 'ok  ' : 'FAIL'} ${what}`);
  if (!condition) {
    tally.failures += 1;
  }
}

// Serves a built site; .wasm with its own type, as streaming compilation wants.
const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
export function serve(folder) {
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    const file = join(folder, path === '/' ? 'index.html' : path);
    if (!file.startsWith(folder) || !existsSync(file) || !TYPES[extname(file)]) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {'Content-Type': TYPES[extname(file)]});
    response.end(readFileSync(file));
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

// A DevTools protocol connection over the browser's pipe: commands answered by id, events
// handed to whoever waits for them or to the listeners of their method.
function connect(browser) {
  const pending = new Map();
  const waiters = [];
  const listeners = [];
  let nextId = 1;
  let buffered = '';
  browser.stdio[4].on('data', (chunk) => {
    buffered += chunk.toString('utf8');
    let end;
    while ((end = buffered.indexOf('\0')) >= 0) {
      const message = JSON.parse(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
      if (message.id !== undefined && pending.has(message.id)) {
        const {done, fail} = pending.get(message.id);
        pending.delete(message.id);
        if (message.error) {
          fail(new Error(JSON.stringify(message.error)));
        } else {
          done(message.result);
        }
      } else if (message.method) {
        for (const listener of listeners) {
          if (listener.method === message.method) {
            listener.call(message.params, message.sessionId);
          }
        }
        for (const waiter of waiters.slice()) {
          if (waiter.method === message.method && waiter.sessionId === message.sessionId) {
            waiters.splice(waiters.indexOf(waiter), 1);
            waiter.done(message.params);
          }
        }
      }
    }
  });
  const withTimeout = (promise, what) =>
      Promise.race([promise, new Promise((_, fail) => setTimeout(
          () => fail(new Error(`no ${what} within ${EVENT_TIMEOUT_MS / 1000} s`)),
          EVENT_TIMEOUT_MS).unref())]);
  return {
    send(method, params = {}, sessionId = undefined) {
      const id = nextId++;
      browser.stdio[3].write(JSON.stringify({id, method, params, sessionId}) + '\0');
      return withTimeout(new Promise((done, fail) => pending.set(id, {done, fail})),
          `reply to ${method}`);
    },
    event(method, sessionId) {
      return withTimeout(new Promise((done) => waiters.push({method, sessionId, done})), method);
    },
    on(method, call) {
      listeners.push({method, call});
    },
  };
}

// Starts headless Chromium with WebGL 2 on SwiftShader (and any more switches); `close` ends
// it and its helpers.
export function startBrowser(chromiumPath, windowSize = '640,480', switches = []) {
  const profile = mkdtempSync(join(tmpdir(), 'toravel-web-test-'));
  const browser = spawn(chromiumPath, [
    '--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--remote-debugging-pipe', '--no-sandbox', '--no-first-run', '--no-default-browser-check',
    '--disable-extensions', '--mute-audio', `--user-data-dir=${profile}`,
    `--window-size=${windowSize}`, ...switches, 'about:blank',
  ], {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], detached: true});
  let errors = '';
  browser.stderr.on('data', (chunk) => {
    errors += chunk.toString('utf8');
  });
  const exited = new Promise((done) => browser.on('exit', done));
  const cdp = connect(browser);
  return {
    cdp,
    errors: () => errors,
    async close() {
      await cdp.send('Browser.close').catch(() => {});
      const closed = await Promise.race([exited, new Promise((done) =>
          setTimeout(() => done('running'), 10000).unref())]);
      if (closed === 'running') {
        process.kill(-browser.pid, 'SIGKILL');  // the browser this test started, and its helpers
        await exited;
      }
      rmSync(profile, {recursive: true, force: true});
    },
  };
}

// Opens a tab of `width` by `height` CSS pixels at `address` and waits for its load event;
// returns its session. Messages the page writes to its console are handed to `onConsole`.
export async function openPage(cdp, address, width, height, onConsole = () => {}) {
  const {targetId} = await cdp.send('Target.createTarget', {url: 'about:blank'});
  const {sessionId} = await cdp.send('Target.attachToTarget', {targetId, flatten: true});
  await cdp.send('Page.enable', {}, sessionId);
  await cdp.send('Runtime.enable', {}, sessionId);
  cdp.on('Runtime.consoleAPICalled', (params, session) => {
    if (session === sessionId) {
      onConsole(params.type, params.args.map((arg) => arg.value ?? arg.description).join(' '));
    }
  });
  cdp.on('Runtime.exceptionThrown', (params, session) => {
    if (session === sessionId) {
      onConsole('exception', params.exceptionDetails.exception?.description ??
          params.exceptionDetails.text);
    }
  });
  await cdp.send('Emulation.setDeviceMetricsOverride',
      {width, height, deviceScaleFactor: 1, mobile: false}, sessionId);
  const loaded = cdp.event('Page.loadEventFired', sessionId);
  await cdp.send('Page.navigate', {url: address}, sessionId);
  await loaded;
  return sessionId;
}

// Evaluates `expression` in the page, awaiting a promise it returns.
export async function evaluate(cdp, session, expression) {
  const reply = await cdp.send('Runtime.evaluate',
      {expression, awaitPromise: true, returnByValue: true}, session);
  if (reply.exceptionDetails) {
    throw new Error(`page: ${JSON.stringify(reply.exceptionDetails)}`);
  }
  return reply.result.value;
}

// A key as the keyboard sends it: its name for the page (KeyboardEvent.key), with Shift held
// when `shift`.
const KEY_CODES = {
  ' ': ['Space', 32], 'Enter': ['Enter', 13], 'Escape': ['Escape', 27], 'Tab': ['Tab', 9],
  'F1': ['F1', 112], 'Home': ['Home', 36], 'ArrowLeft': ['ArrowLeft', 37],
  'ArrowUp': ['ArrowUp', 38], 'ArrowRight': ['ArrowRight', 39], 'ArrowDown': ['ArrowDown', 40],
  'PageUp': ['PageUp', 33], 'PageDown': ['PageDown', 34], 'Backspace': ['Backspace', 8],
  ']': ['BracketRight', 221], '[': ['BracketLeft', 219], '+': ['Equal', 187],
  '=': ['Equal', 187], '-': ['Minus', 189], '.': ['Period', 190], ',': ['Comma', 188],
};
function keyDescription(key) {
  if (KEY_CODES[key]) {
    const [code, windowsVirtualKeyCode] = KEY_CODES[key];
    return {key, code, windowsVirtualKeyCode};
  }
  const upper = key.toUpperCase();
  const code = /[0-9]/.test(key) ? `Digit${key}` : `Key${upper}`;
  return {key, code, windowsVirtualKeyCode: upper.charCodeAt(0)};
}
export async function pressKey(cdp, session, key, shift = false) {
  const description = keyDescription(key);
  const modifiers = shift ? 8 : 0;
  const text = key.length === 1 ? key : key === 'Enter' ? '\r' : undefined;
  await cdp.send('Input.dispatchKeyEvent',
      {type: text ? 'keyDown' : 'rawKeyDown', text, modifiers, ...description}, session);
  await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', modifiers, ...description}, session);
}

// The mouse at page coordinates (CSS pixels): moved, pressed, released.
export async function mouse(cdp, session, type, x, y, button = 'none', buttons = 0) {
  await cdp.send('Input.dispatchMouseEvent',
      {type, x, y, button, buttons, clickCount: type === 'mouseMoved' ? 0 : 1}, session);
}

export function siteOption() {
  return resolve(option('--site', join(sourceRoot, 'build-web')));
}

// A PNG file that is not interlaced (RGB or RGBA of 8 bits, or a palette of 1 to 8 bits), as
// {width, height, rgb}: three bytes a pixel, the top row first.
export function readPng(path) {
  const file = readFileSync(path);
  let at = 8;
  let width = 0;
  let height = 0;
  let depth = 0;
  let channels = 0;
  let palette = null;
  const data = [];
  while (at < file.length) {
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [bits, colourType, , , interlace] = body.subarray(8, 13);
      depth = bits;
      channels = {2: 3, 3: 1, 6: 4}[colourType] ?? 0;
      if (channels === 0 || interlace !== 0 || (channels > 1 && depth !== 8)) {
        throw new Error(`${path}: a PNG of colour type ${colourType}, ${bits} bits, is not read`);
      }
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const step = Math.max(1, (depth * channels) >> 3);  // the bytes the filters look back
  const stride = Math.ceil((width * channels * depth) / 8);
  const rows = new Uint8Array(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= step ? rows[y * stride + x - step] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const upLeft = x >= step && y > 0 ? rows[(y - 1) * stride + x - step] : 0;
      let value = line[x];
      if (filter === 1) {
        value += left;
      } else if (filter === 2) {
        value += up;
      } else if (filter === 3) {
        value += (left + up) >> 1;
      } else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left);
        const pb = Math.abs(p - up);
        const pc = Math.abs(p - upLeft);
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      rows[y * stride + x] = value & 255;
    }
  }
  const rgb = new Uint8Array(width * height * 3);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const to = (y * width + x) * 3;
      if (palette) {
        const bit = x * depth;
        const index = (rows[y * stride + (bit >> 3)] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
        rgb.set(palette.subarray(index * 3, index * 3 + 3), to);
      } else {
        rgb.set(rows.subarray(y * stride + x * channels, y * stride + x * channels + 3), to);
      }
    }
  }
  return {width, height, rgb};
}

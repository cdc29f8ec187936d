// The web page of the text overlay in a real headless Chromium: the page is served over HTTP,
// the test waits for the page's "labels-frame" event after each frame, reads the canvas back
// with gl.readPixels and compares every pixel with a picture it paints itself from the glyph
// pictures of tests/support/label_glyphs.h; real key presses ("]" and "[") change the text
// scale, and each following frame is compared in the same way.
//
//     node tests/web/labels_page_test.mjs [--site build-web] [--chromium chromium]
//
// No npm packages: Node's own http server, and the browser's DevTools protocol over the pipe
// --remote-debugging-pipe opens on file descriptors 3 (commands) and 4 (replies).
import {spawn} from 'node:child_process';
import {readFileSync, mkdtempSync, rmSync, existsSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import {join, extname, dirname, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const sourceRoot = resolve(here, '..', '..');

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}
const site = resolve(option('--site', join(sourceRoot, 'build-web')));
const chromiumPath = option('--chromium', 'chromium');
// A cold start to the first frame takes up to half a minute on a busy machine; every wait is
// for an event, bounded by this.
const EVENT_TIMEOUT_MS = 180000;

let failures = 0;
function check(condition, what) {
  console.log(`${condition ? 'ok  ' : 'FAIL'} ${what}`);
  if (!condition) {
    failures += 1;
  }
}

// The glyph pictures, top row first, read from the header the C++ tests use.
function glyphPicture(name) {
  const header = readFileSync(join(sourceRoot, 'tests', 'support', 'label_glyphs.h'), 'utf8');
  const found = header.match(new RegExp(name + '\\s*=\\s*\\{([^}]*)\\}'));
  if (!found) {
    throw new Error(`no ${name} in label_glyphs.h`);
  }
  return [...found[1].matchAll(/"([.#]+)"/g)].map((row) => row[1]);
}

// What the page draws (web/labels_page.cpp), in the page's own terms.
const WIDTH = 320;
const HEIGHT = 200;
const ADVANCE = 10;        // the normal font's advance, in glyph pixels
const ORIGIN_ROW = 10;     // the picture row of the glyph's origin: the third from the bottom
// A text centred on or ending at its anchor has the anchor near the middle of its capitals,
// which stand 11 glyph pixels above the baseline: the baseline is half of that (rounded up)
// below the anchor. A text starting at its anchor has its baseline on it.
const CAPITAL_HEIGHT = 11;
const labels = [
  // "x" with its picture's top left corner at (10, 10) from the canvas's top left
  {picture: glyphPicture('glyphPictureX'), colour: [255, 255, 255], drawAt: [10, 10]},
  // "y" starting at the anchor (200, 100), counted from the bottom left
  {picture: glyphPicture('glyphPictureY'), colour: [255, 255, 0], anchor: [200, 100], share: 0},
  // "z" ending at the anchor (100, 60)
  {picture: glyphPicture('glyphPictureZ'), colour: [0, 255, 255], anchor: [100, 60], share: 1},
  // "x" centred on the anchor (250, 150)
  {picture: glyphPicture('glyphPictureX'), colour: [255, 0, 255], anchor: [250, 150], share: 0.5},
];

// The canvas as it must be at `scale`: black, with each picture's bits as squares of `scale`
// pixels. Rows bottom first, as gl.readPixels gives them; three bytes a pixel.
function expectedCanvas(scale) {
  const canvas = new Uint8Array(WIDTH * HEIGHT * 3);
  for (const label of labels) {
    let left;
    let top;  // the picture's top row, counted from the bottom: its squares lie below it
    if (label.drawAt) {
      left = label.drawAt[0];
      top = HEIGHT - label.drawAt[1];
    } else {
      // the share of the text's width (one advance) that lies left of the anchor
      left = label.anchor[0] - label.share * ADVANCE * scale;
      const baseline = label.share > 0
          ? label.anchor[1] - Math.ceil(CAPITAL_HEIGHT / 2) * scale : label.anchor[1];
      top = baseline + (ORIGIN_ROW + 1) * scale;
    }
    label.picture.forEach((row, r) => {
      [...row].forEach((bit, c) => {
        if (bit !== '#') {
          return;
        }
        for (let dy = 0; dy < scale; ++dy) {
          for (let dx = 0; dx < scale; ++dx) {
            const x = left + c * scale + dx;
            const y = top - (r + 1) * scale + dy;
            canvas.set(label.colour, (y * WIDTH + x) * 3);
          }
        }
      });
    });
  }
  return canvas;
}

// Serves the built page; .wasm with its own type, as streaming compilation wants.
const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
function serve(folder) {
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
// handed to whoever waits for them.
function connect(browser) {
  const pending = new Map();
  const waiters = [];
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
  };
}

// Evaluates `expression` in the page, awaiting a promise it returns.
async function evaluate(cdp, session, expression) {
  const reply = await cdp.send('Runtime.evaluate',
      {expression, awaitPromise: true, returnByValue: true}, session);
  if (reply.exceptionDetails) {
    throw new Error(`page: ${JSON.stringify(reply.exceptionDetails)}`);
  }
  return reply.result.value;
}

// Resolves with the page's report of frame `frame` or later, when the page sends it.
const waitForFrame = (frame) => `new Promise((done) => {
  const seen = () => window.labelsFrame && window.labelsFrame.frame >= ${frame};
  if (seen()) { done(window.labelsFrame); return; }
  window.addEventListener('labels-frame', function listener() {
    if (seen()) { window.removeEventListener('labels-frame', listener); done(window.labelsFrame); }
  });
})`;

// The canvas's pixels, bottom row first, as base64 of three bytes a pixel.
const READ_CANVAS = `(() => {
  const gl = document.getElementById('canvas').getContext('webgl2');
  const width = gl.drawingBufferWidth, height = gl.drawingBufferHeight;
  const rgba = new Uint8Array(width * height * 4);
  gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
  let text = '';
  for (let i = 0; i < rgba.length; i += 4) {
    text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
  }
  return {width, height, version: gl.getParameter(gl.VERSION), pixels: btoa(text)};
})()`;

// Compares the canvas with the picture expected at `scale`, per label colour and pixel by pixel.
function compare(canvas, scale, step) {
  const observed = Buffer.from(canvas.pixels, 'base64');
  const expected = expectedCanvas(scale);
  check(canvas.width === WIDTH && canvas.height === HEIGHT,
      `${step}: canvas ${WIDTH}x${HEIGHT} expected, ${canvas.width}x${canvas.height} observed`);
  if (observed.length !== expected.length) {
    return;
  }
  for (const label of labels) {
    const count = (bytes) => {
      let n = 0;
      for (let i = 0; i < bytes.length; i += 3) {
        n += bytes[i] === label.colour[0] && bytes[i + 1] === label.colour[1] &&
            bytes[i + 2] === label.colour[2] ? 1 : 0;
      }
      return n;
    };
    const bits = label.picture.join('').split('#').length - 1;
    check(count(expected) === bits * scale * scale && count(observed) === count(expected),
        `${step}: ${count(expected)} pixels of colour ${label.colour} expected ` +
        `(${bits} glyph bits of ${scale}x${scale}), ${count(observed)} observed`);
  }
  const differing = [];
  for (let i = 0; i < expected.length; i += 3) {
    if (expected[i] !== observed[i] || expected[i + 1] !== observed[i + 1] ||
        expected[i + 2] !== observed[i + 2]) {
      differing.push(i / 3);
    }
  }
  check(differing.length === 0,
      `${step}: ${WIDTH * HEIGHT} pixels compared, 0 differing expected, ${differing.length} ` +
      `observed${differing.slice(0, 8).map((p) =>
          ` (${p % WIDTH}, ${Math.floor(p / WIDTH)} from bottom left: ` +
          `${[...observed.subarray(p * 3, p * 3 + 3)]} for ${[...expected.subarray(p * 3, p * 3 + 3)]})`).join('')}`);
}

// The key presses: a key down and up as the keyboard sends them.
const KEYS = {
  ']': {key: ']', code: 'BracketRight', windowsVirtualKeyCode: 221},
  '[': {key: '[', code: 'BracketLeft', windowsVirtualKeyCode: 219},
};
async function press(cdp, session, name) {
  const key = KEYS[name];
  await cdp.send('Input.dispatchKeyEvent', {type: 'keyDown', text: key.key, ...key}, session);
  await cdp.send('Input.dispatchKeyEvent', {type: 'keyUp', ...key}, session);
}

async function main() {
  check(existsSync(join(site, 'index.html')) && existsSync(join(site, 'index.wasm')),
      `the page is built in ${site}`);
  if (failures > 0) {
    return;
  }
  const server = await serve(site);
  const address = `http://127.0.0.1:${server.address().port}/`;
  const profile = mkdtempSync(join(tmpdir(), 'toravel-web-test-'));
  const browser = spawn(chromiumPath, [
    '--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--remote-debugging-pipe', '--no-sandbox', '--no-first-run', '--no-default-browser-check',
    '--disable-extensions', '--mute-audio', `--user-data-dir=${profile}`,
    '--window-size=640,480', 'about:blank',
  ], {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], detached: true});
  let browserErrors = '';
  browser.stderr.on('data', (chunk) => {
    browserErrors += chunk.toString('utf8');
  });
  const exited = new Promise((done) => browser.on('exit', done));
  const started = Date.now();
  try {
    const cdp = connect(browser);
    const {targetId} = await cdp.send('Target.createTarget', {url: 'about:blank'});
    const {sessionId} = await cdp.send('Target.attachToTarget', {targetId, flatten: true});
    await cdp.send('Page.enable', {}, sessionId);
    const loaded = cdp.event('Page.loadEventFired', sessionId);
    await cdp.send('Page.navigate', {url: address}, sessionId);
    await loaded;

    // The steps: the first frame, then each key press and the scale it must give.
    const steps = [
      {key: null, scale: 1}, {key: ']', scale: 2}, {key: ']', scale: 3}, {key: '[', scale: 2},
      {key: '[', scale: 1},
    ];
    let frame = 0;
    for (const step of steps) {
      if (step.key) {
        await press(cdp, sessionId, step.key);
      }
      frame += 1;
      const report = await evaluate(cdp, sessionId, waitForFrame(frame));
      const name = step.key ? `after "${step.key}"` : 'first frame';
      console.log(`     ${name}: frame ${report.frame} after ${Date.now() - started} ms`);
      check(report.error === '' && report.scale === step.scale && report.frame === frame,
          `${name}: frame ${frame} at scale ${step.scale} with no error expected, frame ` +
          `${report.frame} at scale ${report.scale} observed${report.error ? ': ' + report.error : ''}`);
      const canvas = await evaluate(cdp, sessionId, READ_CANVAS);
      if (!step.key) {
        check(canvas.version.startsWith('WebGL 2.0'),
            `a WebGL 2 context expected, "${canvas.version}" observed`);
      }
      compare(canvas, step.scale, name);
    }
    await cdp.send('Browser.close').catch(() => {});
  } catch (error) {
    check(false, `${error.message}\n${browserErrors.slice(-2000)}`);
  } finally {
    const closed = await Promise.race([exited, new Promise((done) =>
        setTimeout(() => done('running'), 10000).unref())]);
    if (closed === 'running') {
      process.kill(-browser.pid, 'SIGKILL');  // the browser this test started, and its helpers
      await exited;
    }
    server.close();
    rmSync(profile, {recursive: true, force: true});
  }
  console.log(`${failures === 0 ? 'passed' : `${failures} failed`} in ${Date.now() - started} ms`);
}

await main();
process.exit(failures === 0 ? 0 : 1);

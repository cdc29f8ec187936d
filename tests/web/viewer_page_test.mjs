// The viewer's web page in a real headless Chromium, driven with real key and mouse events
// through the DevTools protocol; every wait is for the page's own signals (toravelReady, and a
// frame drawn after the input sent), never a fixed sleep.
//  - The main view alone (explain=0) after the keys of the desktop gallery's pictures (the
//    seven set-ups, lighting off, the two other window sizes) against those pictures, which the
//    desktop program drew: at most 1% of the pixels differ, and none by a line moved more than
//    one pixel.
//  - With the explaining views: the canvases' ids, a layout without scrolling at 1366 by 768
//    and 1280 by 800 whose views never overlap, and views stacked on a narrow portrait screen.
//  - The explaining views follow space, a drag on a field of the numbers view, p, c, k and m.
//  - An address with parameters starts in that state; w fills the code area with code that a
//    C compiler takes with GLUT's header, as the desktop test compiles it.
//  - The console stays clean.
//  - In a browser without WebGL, the page shows one readable line, never a blank page.
//
//     node tests/web/viewer_page_test.mjs [--site build-web] [--chromium chromium] [--cc cc]
import {execFileSync} from 'node:child_process';
import {existsSync, mkdtempSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';

import {
  check, evaluate, mouse, openPage, option, pressKey, readPng, serve, siteOption, sourceRoot,
  startBrowser, tally,
} from './browser.mjs';

const site = siteOption();
const chromiumPath = option('--chromium', 'chromium');
const compiler = option('--cc', 'cc');
const gallery = join(sourceRoot, 'docs');

// Resolves once every view has drawn its first frame.
const WAIT_READY = `new Promise((done) => {
  if (window.toravelReady) { done(true); return; }
  window.addEventListener('toravel-ready', () => done(true), {once: true});
})`;

// Resolves once every frame the input handled so far asked for is drawn: the browser answers
// for an input once the page has handled it, and the page then counts the canvases that wait
// for a frame (window.toravelPending) until they have drawn it.
const WAIT_SETTLED = `new Promise((done) => {
  if (!window.toravelPending) { done(true); return; }
  window.addEventListener('toravel-settled', () => done(true), {once: true});
})`;

// A canvas's pixels, top row first, three bytes a pixel, base64.
const readCanvas = (id) => `(() => {
  const canvas = document.getElementById('${id}');
  const gl = canvas.getContext('webgl2');
  const width = gl.drawingBufferWidth, height = gl.drawingBufferHeight;
  const rgba = new Uint8Array(width * height * 4);
  gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
  let text = '';
  for (let y = height - 1; y >= 0; --y) {
    for (let x = 0; x < width; ++x) {
      const i = (y * width + x) * 4;
      text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    }
  }
  return {width, height, pixels: btoa(text)};
})()`;

async function capture(cdp, session, id) {
  const canvas = await evaluate(cdp, session, readCanvas(id));
  return {width: canvas.width, height: canvas.height, rgb: Buffer.from(canvas.pixels, 'base64')};
}

// Where a canvas lies on the page, in CSS pixels.
const rectOf = (id) => `(() => {
  const r = document.getElementById('${id}').getBoundingClientRect();
  return {left: r.left, top: r.top, right: r.right, bottom: r.bottom};
})()`;

// Moves the pointer over a canvas (its keyboard focus follows), then presses the keys there.
async function keysOn(cdp, session, id, keys) {
  const r = await evaluate(cdp, session, rectOf(id));
  await mouse(cdp, session, 'mouseMoved', r.right - 2, r.bottom - 2);
  for (const key of keys) {
    await pressKey(cdp, session, key.key ?? key, key.shift ?? false);
  }
}

// How two pictures differ: the pixels that differ; of those, where both show a line in another
// shade with no match within a pixel (an edge two faces share, which either face's colour may
// win: the pipelines break the tie of equal depths differently), and where one shows the
// background and the other a colour with no match within a pixel there (a line's end one pixel
// longer, where the two rasterisers end a line differently: fewer than the pictures' 30 line
// ends; a line moved by more than a pixel makes one such pixel for each pixel of its length).
// The browser's renderer and the desktop's may round a lit shade differently: a match is
// within SHADE of each channel.
const SHADE = 8;
const ONE_ONLY_MOST = 16;
function compare(a, b) {
  const at = (p, x, y) => x < 0 || y < 0 || x >= p.width || y >= p.height ? -1
      : (p.rgb[(y * p.width + x) * 3] << 16) | (p.rgb[(y * p.width + x) * 3 + 1] << 8) |
        p.rgb[(y * p.width + x) * 3 + 2];
  const alike = (c, d) => c >= 0 && d >= 0 && [16, 8, 0].every((shift) =>
      Math.abs(((c >> shift) & 255) - ((d >> shift) & 255)) <= SHADE);
  const near = (p, x, y, colour) => {
    for (let dy = -1; dy <= 1; ++dy) {
      for (let dx = -1; dx <= 1; ++dx) {
        if (alike(at(p, x + dx, y + dy), colour)) {
          return true;
        }
      }
    }
    return false;
  };
  const background = at(a, 0, a.height - 1);  // the lower left corner shows the clear colour
  let differing = 0;
  let otherShade = 0;
  let oneOnly = 0;
  for (let y = 0; y < a.height; ++y) {
    for (let x = 0; x < a.width; ++x) {
      const ca = at(a, x, y);
      const cb = at(b, x, y);
      if (ca === cb) {
        continue;
      }
      differing += 1;
      if (near(b, x, y, ca) && near(a, x, y, cb)) {
        continue;
      }
      if (alike(ca, background) || alike(cb, background)) {
        oneOnly += 1;
      } else {
        otherShade += 1;
      }
    }
  }
  return {differing, otherShade, oneOnly, pixels: a.width * a.height};
}

function same(a, b) {
  return a.width === b.width && a.height === b.height && Buffer.compare(a.rgb, b.rgb) === 0;
}

// The main view alone, walked through the gallery's keys and compared with its pictures.
async function mainViewAgainstTheDesktop(cdp, address) {
  const session = await openPage(cdp, `${address}?explain=0`, 1366, 768, noteConsole);
  await evaluate(cdp, session, WAIT_READY);
  const steps = [['camera-0', []]];
  for (let mode = 1; mode < 7; ++mode) {
    steps.push([`camera-${mode}`, [' ']]);
  }
  steps.push(['lighting-off', [' ', 'Enter']]);
  steps.push(['window-400x150', ['Enter', {key: 'R', shift: true}]]);
  steps.push(['window-100x300', [{key: 'R', shift: true}]]);
  for (const [picture, keys] of steps) {
    await keysOn(cdp, session, 'main', keys);
    await evaluate(cdp, session, WAIT_SETTLED);
    const observed = await capture(cdp, session, 'main');
    const expected = readPng(join(gallery, `${picture}.png`));
    const sized = observed.width === expected.width && observed.height === expected.height;
    check(sized, `${picture}: ${expected.width}x${expected.height} expected, ` +
        `${observed.width}x${observed.height} observed`);
    if (!sized) {
      continue;
    }
    const d = compare(expected, observed);
    check(d.differing * 100 <= d.pixels && d.oneOnly <= ONE_ONLY_MOST,
        `${picture}: at most 1% of ${d.pixels} pixels differing, at most ${ONE_ONLY_MOST} in ` +
        `one picture only expected; ${d.differing} ` +
        `(${(100 * d.differing / d.pixels).toFixed(3)}%) differing, ${d.otherShade} of them ` +
        `an edge in the other face's shade, ${d.oneOnly} in one picture only observed`);
  }
}

function overlapping(a, b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

const VIEWS = ['main', 'outside', 'clip', 'numbers'];

// The explaining views' page at a screen size: ready, every canvas there, no scrolling, no
// overlap; on a narrow portrait screen, stacked.
async function layoutAt(cdp, address, width, height) {
  const session = await openPage(cdp, address, width, height, noteConsole);
  await evaluate(cdp, session, WAIT_READY);
  const rects = [];
  for (const id of VIEWS) {
    rects.push(await evaluate(cdp, session, rectOf(id)));
  }
  let overlaps = 0;
  for (let i = 0; i < rects.length; ++i) {
    for (let j = i + 1; j < rects.length; ++j) {
      overlaps += overlapping(rects[i], rects[j]) ? 1 : 0;
    }
  }
  check(overlaps === 0, `${width}x${height}: views overlapping 0 expected, ${overlaps} observed`);
  const scroll = await evaluate(cdp, session, `({width: document.documentElement.scrollWidth,
      height: document.documentElement.scrollHeight})`);
  const portrait = width < height;
  if (portrait) {
    const stacked = rects.every((r, i) => i === 0 || r.top >= rects[i - 1].bottom);
    check(stacked && scroll.width <= width,
        `${width}x${height}: views stacked one under the other and no sideways scrolling ` +
        `expected; tops ${rects.map((r) => Math.round(r.top))}, page ${scroll.width} wide`);
  } else {
    check(scroll.width <= width && scroll.height <= height,
        `${width}x${height}: no scrolling expected, page ${scroll.width}x${scroll.height}`);
  }
  return session;
}

// Each input must change the pictures of these views (and the frame after it be drawn).
async function viewsFollow(cdp, session) {
  const steps = [
    {what: 'a drag on the numbers view\'s field "right" of glOrtho', drag: true,
      changed: ['main', 'outside', 'numbers']},
    {what: 'space', keys: [' '], changed: ['outside', 'clip', 'numbers']},
    {what: 'p', keys: ['p'], changed: ['numbers']},  // the same volume: the pictures stay
    {what: 'c', keys: ['c'], changed: ['clip']},
    {what: 'k', keys: ['k'], changed: ['clip', 'numbers']},
    {what: 'm', keys: ['m'], changed: ['outside', 'clip', 'numbers']},
    {what: 'one finger across the main view', touch: 'main', fingers: 1,
      changed: ['main', 'outside']},
    {what: 'two fingers pinching out on the outside view', touch: 'outside', fingers: 2,
      changed: ['outside']},
  ];
  for (const step of steps) {
    await evaluate(cdp, session, WAIT_SETTLED);
    const before = {};
    for (const id of step.changed) {
      before[id] = await capture(cdp, session, id);
    }
    if (step.drag) {
      await dragFirstField(cdp, session);
    } else if (step.touch) {
      await touchDrag(cdp, session, step.touch, step.fingers);
    } else {
      await keysOn(cdp, session, 'main', step.keys);
    }
    await evaluate(cdp, session, WAIT_SETTLED);
    for (const id of step.changed) {
      const after = await capture(cdp, session, id);
      check(!same(before[id], after), `${step.what}: the ${id} view changed`);
    }
  }
}

// Drags the numbers view's field "right" of set-up 0's call to the right: the call's row is
// the view's second line, 15 pixels a line from 10 down in the normal font, 10 pixels a
// character from 10 across; "glOrtho(-1.2, " is 14 characters and "1.2" follows. Two pixels
// are one step of 0.1.
async function dragFirstField(cdp, session) {
  const r = await evaluate(cdp, session, rectOf('numbers'));
  const x = r.left + 10 + 10 * 14 + 5 * 3;
  const y = r.top + 10 + 15 * 1 + 7;
  await mouse(cdp, session, 'mouseMoved', x, y);
  await mouse(cdp, session, 'mousePressed', x, y, 'left', 1);
  for (let i = 1; i <= 10; ++i) {
    await mouse(cdp, session, 'mouseMoved', x + 4 * i, y, 'left', 1);
  }
  await mouse(cdp, session, 'mouseReleased', x + 40, y, 'left', 0);
}

// One finger moved 40 pixels across a canvas, or two fingers moved apart from 20 to 100
// pixels, as a touch screen sends them.
async function touchDrag(cdp, session, id, fingers) {
  const r = await evaluate(cdp, session, rectOf(id));
  const x = (r.left + r.right) / 2;
  const y = (r.top + r.bottom) / 2;
  const points = (spread) => fingers === 1 ? [{x: x + spread, y, id: 0}]
      : [{x: x - spread, y, id: 0}, {x: x + spread, y, id: 1}];
  const start = fingers === 1 ? -20 : 10;
  const end = fingers === 1 ? 20 : 50;
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: points(start)},
      session);
  for (let i = 1; i <= 8; ++i) {
    await cdp.send('Input.dispatchTouchEvent',
        {type: 'touchMove', touchPoints: points(start + (end - start) * i / 8)}, session);
  }
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []}, session);
}

// An address with parameters starts in that state, and w shows its call in the code area.
async function startFromAddress(cdp, address) {
  const call = 'glFrustum(-0.125, 0.425, -0.225, 0.325, 0.5, 10)';
  const query = `?setup=3&model=squares&camera=${encodeURIComponent(call)}`;
  const session = await openPage(cdp, address + query, 1366, 768, noteConsole);
  await evaluate(cdp, session, WAIT_READY);
  await keysOn(cdp, session, 'main', ['w']);
  const code = await evaluate(cdp, session, `new Promise((done) => {
    const area = document.getElementById('code');
    if (area.value.length > 0) { done(area.value); return; }
    window.addEventListener('toravel-code', () => done(area.value), {once: true});
  })`);
  check(code.includes(`${call};`), `w's code with "${call};" expected, observed:\n${code}`);
  const scratch = mkdtempSync(join(tmpdir(), 'toravel-web-code-'));
  try {
    const source = join(scratch, 'frame.c');
    writeFileSync(source, `#include <GL/glut.h>\nstatic void frame(void) {\n${code}}\n` +
        `int main(int argc, char** argv) {\n    glutInit(&argc, argv);\n` +
        `    glutCreateWindow("printed frame");\n    frame();\n    return 0;\n}\n`);
    execFileSync(compiler, ['-std=c99', '-Wall', '-Werror', source, '-o',
      join(scratch, 'frame'), '-lglut', '-lGLU', '-lGL'], {stdio: 'pipe'});
    check(true, 'w\'s code compiles as the desktop test compiles it');
  } catch (error) {
    check(false, `w's code compiles: ${error.stderr ?? error.message}`);
  } finally {
    rmSync(scratch, {recursive: true, force: true});
  }
}

const consoleLines = [];
function noteConsole(type, text) {
  if (type === 'error' || type === 'warning' || type === 'assert' || type === 'exception') {
    consoleLines.push(`${type}: ${text}`);
  }
}

// A browser without WebGL: the page says so in its message line.
async function withoutWebGl(address) {
  const browser = startBrowser(chromiumPath, '1366,768', ['--disable-webgl', '--disable-3d-apis']);
  try {
    const session = await openPage(browser.cdp, address, 1366, 768);
    const line = await evaluate(browser.cdp, session, `new Promise((done) => {
      const message = document.getElementById('message');
      const said = () => /WebGL/.test(message.textContent);
      if (said()) { done(message.textContent); return; }
      new MutationObserver(() => { if (said()) done(message.textContent); })
          .observe(message, {childList: true, characterData: true, subtree: true});
    })`);
    check(/WebGL 2/.test(line), `without WebGL a line naming WebGL 2 expected, "${line}" observed`);
  } finally {
    await browser.close();
  }
}

async function main() {
  check(existsSync(join(site, 'index.html')) && existsSync(join(site, 'index.wasm')),
      `the page is built in ${site}`);
  if (tally.failures > 0) {
    return;
  }
  const server = await serve(site);
  const address = `http://127.0.0.1:${server.address().port}/`;
  const browser = startBrowser(chromiumPath, '1366,768');
  const started = Date.now();
  try {
    const {cdp} = browser;
    await mainViewAgainstTheDesktop(cdp, address);
    const session = await layoutAt(cdp, address, 1366, 768);
    const ids = await evaluate(cdp, session,
        `[...document.querySelectorAll('canvas')].map((c) => c.id).sort().join(' ')`);
    check(ids === 'clip main numbers outside', `canvases clip main numbers outside expected, ${ids}`);
    await viewsFollow(cdp, session);
    await layoutAt(cdp, address, 1280, 800);
    await layoutAt(cdp, address, 412, 915);
    await startFromAddress(cdp, address);
    check(consoleLines.length === 0,
        `a clean console expected, ${consoleLines.length} lines observed\n${consoleLines.join('\n')}`);
    await withoutWebGl(address);
  } catch (error) {
    check(false, `${error.stack}\n${browser.errors().slice(-2000)}`);
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`${tally.failures === 0 ? 'passed' : `${tally.failures} failed`} in ${Date.now() - started} ms`);
}

await main();
process.exit(tally.failures === 0 ? 0 : 1);

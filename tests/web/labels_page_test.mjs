// The web page of the text overlay in a real headless Chromium: the page is served over HTTP,
// the test waits for the page's "labels-frame" event after each frame, reads the canvas back
// with gl.readPixels and compares every pixel with a picture it paints itself from the glyph
// pictures of tests/support/label_glyphs.h; real key presses ("]" and "[") change the text
// scale, and each following frame is compared in the same way.
//
//     node tests/web/labels_page_test.mjs [--site build-web] [--chromium chromium]
//
// No npm packages (browser.mjs).
import {readFileSync, existsSync} from 'node:fs';
import {join} from 'node:path';

import {
  check, evaluate, openPage, option, pressKey, serve, siteOption, sourceRoot, startBrowser, tally,
} from './browser.mjs';

const site = siteOption();
const chromiumPath = option('--chromium', 'chromium');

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

async function main() {
  check(existsSync(join(site, 'labels.html')) && existsSync(join(site, 'labels.wasm')),
      `the page is built in ${site}`);
  if (tally.failures > 0) {
    return;
  }
  const server = await serve(site);
  const address = `http://127.0.0.1:${server.address().port}/labels.html`;
  const browser = startBrowser(chromiumPath);
  const started = Date.now();
  try {
    const {cdp} = browser;
    const sessionId = await openPage(cdp, address, 640, 480);

    // The steps: the first frame, then each key press and the scale it must give.
    const steps = [
      {key: null, scale: 1}, {key: ']', scale: 2}, {key: ']', scale: 3}, {key: '[', scale: 2},
      {key: '[', scale: 1},
    ];
    let frame = 0;
    for (const step of steps) {
      if (step.key) {
        await pressKey(cdp, sessionId, step.key);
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
  } catch (error) {
    check(false, `${error.message}\n${browser.errors().slice(-2000)}`);
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`${tally.failures === 0 ? 'passed' : `${tally.failures} failed`} in ${Date.now() - started} ms`);
}

await main();
process.exit(tally.failures === 0 ? 0 : 1);

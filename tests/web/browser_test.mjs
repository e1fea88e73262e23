// The page (make web) in a real browser: Debian's chromium, headless, driven by
// playwright-core, as a phone of 360 x 640 CSS pixels at two device pixels each (the
// canvas's own 720 x 1280) that takes touches.
//   node tests/web/browser_test.mjs --site build-web --program build/galardex --work DIR
//        [--mirror build/pokeapi-mirror --data ../shared/pokeapi]
//        [--node-modules build-web/node/node_modules] [--chromium PATH]
// chromium: --chromium, else $CHROMIUM, else chromium on PATH. Exit 0 passed, 1 failed,
// 77 skipped (no chromium, no playwright-core, no page); under CI a skip is a failure.
// Figures (load and start times, sizes) go to stdout as "figure:" lines.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';

import { startServer } from '../../web/serve.mjs';

const kSkip = 77;
const kCanvasW = 720, kCanvasH = 1280;
const kChromiumFlags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--autoplay-policy=document-user-activation-required'];

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

function skip(why) {
  if (process.env.CI) {
    console.error(`browser test: ${why}; under CI the browser test must run`);
    process.exit(1);
  }
  console.log(`browser test skipped: ${why}`);
  process.exit(kSkip);
}

let failures = 0;
function check(ok, what, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ': ' + detail : ''}`);
  if (!ok) failures++;
  return ok;
}

function findChromium() {
  const given = option('--chromium', process.env.CHROMIUM);
  if (given) return fs.existsSync(given) ? given : null;
  for (const dir of (process.env.PATH || '').split(':')) {
    const candidate = path.join(dir, 'chromium');
    if (dir && fs.existsSync(candidate)) return candidate;
  }
  return null;
}

const site = path.resolve(option('--site', 'build-web'));
const program = path.resolve(option('--program', 'build/galardex'));
const work = path.resolve(option('--work', fs.mkdtempSync(path.join(os.tmpdir(), 'galardex-web-'))));
const nodeModules = path.resolve(option('--node-modules', path.join(site, 'node', 'node_modules')));

const chromiumPath = findChromium();
if (!chromiumPath) skip('no chromium (apt-get install chromium, or set CHROMIUM)');
const playwrightEntry = path.join(nodeModules, 'playwright-core', 'index.mjs');
if (!fs.existsSync(playwrightEntry)) skip(`no playwright-core in ${nodeModules} (make web installs it)`);
for (const file of ['index.html', 'galardex.js', 'galardex.wasm', 'galardex.data', 'galardex.data.js'])
  if (!fs.existsSync(path.join(site, file))) skip(`${site} holds no ${file} (make web builds it)`);
if (!fs.existsSync(program)) skip(`no ${program} for the reference screenshots`);
const { chromium } = await import(pathToFileURL(playwrightEntry).href);

fs.mkdirSync(work, { recursive: true });
const gz = (file) => zlib.gzipSync(fs.readFileSync(path.join(site, file)), { level: 9 }).length;
const kb = (n) => `${(n / 1024).toFixed(0)} KB`;
console.log(`figure: galardex.wasm + galardex.js gzipped: ${kb(gz('galardex.wasm') + gz('galardex.js'))}`);
console.log(`figure: data package galardex.data: ${kb(fs.statSync(path.join(site, 'galardex.data')).size)}` +
  ` (gzipped ${kb(gz('galardex.data'))}), its loader galardex.data.js gzipped ${kb(gz('galardex.data.js'))}`);

const { server, port } = await startServer({ root: site, host: '127.0.0.1', port: 0 });
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'galardex-chromium-'));
const isRoot = typeof process.getuid === 'function' && process.getuid() === 0;
const launchOptions = {
  executablePath: chromiumPath,
  headless: true,
  chromiumSandbox: !isRoot,  // chromium runs as root only without its sandbox
  args: kChromiumFlags,
  viewport: { width: 360, height: 640 },
  deviceScaleFactor: 2,
  isMobile: true,
  hasTouch: true,
};
const consoleLines = [];
// The browser on the profile: launched once for the user's path, and again on the same
// profile for what it kept.
let context, page;
async function launch() {
  context = await chromium.launchPersistentContext(profile, launchOptions);
  page = context.pages()[0] || (await context.newPage());
  page.on('console', (m) => consoleLines.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => consoleLines.push(`pageerror: ${e.message}`));
}
await launch();
const url = `http://127.0.0.1:${port}/`;

// The online page reads the mirror of the data (when there is one), as it reads PokeAPI.
async function startMirror() {
  const mirrorPath = option('--mirror', ''), data = option('--data', '');
  if (!mirrorPath || !fs.existsSync(mirrorPath) || !data || !fs.existsSync(data)) return null;
  const portFile = path.join(work, 'mirror.port');
  fs.rmSync(portFile, { force: true });
  const child = spawn(mirrorPath, ['--root', data, '--port', '0', '--port-file', portFile], { stdio: 'ignore' });
  for (let i = 0; i < 100 && !fs.existsSync(portFile); ++i) await new Promise((r) => setTimeout(r, 50));
  const mirrorPort = fs.existsSync(portFile) ? fs.readFileSync(portFile, 'utf8').trim() : '';
  if (!mirrorPort) {
    child.kill();
    return null;
  }
  return { child, base: `http://127.0.0.1:${mirrorPort}/` };
}

// ---- the page's hooks ----
const ready = () => page.waitForFunction(() => window.Module && Module.calledRun, null, { timeout: 60000 });
const scenes = () => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._galardex_scenes())));
const gameTime = () => page.evaluate(() => Module._galardex_time());
const audioFrames = () => page.evaluate(() => Module._galardex_audio_frames());
const dump = async () => JSON.parse(await page.evaluate(() => Module.UTF8ToString(Module._galardex_tree_dump())));
async function waitScenes(expected, timeout = 30000) {
  const want = JSON.stringify(expected);
  await page.waitForFunction((w) => Module.UTF8ToString(Module._galardex_scenes()) === w, want,
    { timeout, polling: 'raf' });
}
const component = (o, type) => o && o.components.find((c) => c.type === type);
const objectAt = (d, p) => d.objects.find((o) => o.path === p && o.activeInHierarchy);
const store = (d) => component(d.objects.find((o) => component(o, 'PokeDataFromJSON')), 'PokeDataFromJSON');
const textOf = (d, p) => (component(objectAt(d, p), 'Text') || {}).text;
const listCards = (d) => d.objects.filter((o) => o.path.includes('/DexList/') && component(o, 'CardIndex'))
  .map((o) => ({ ...component(o, 'CardIndex'), rect: o.rect }));

// Canvas units to the page's CSS pixels.
async function toPage(u) {
  const box = await page.locator('#canvas').boundingBox();
  return { x: box.x + (u.x * box.width) / kCanvasW, y: box.y + (u.y * box.height) / kCanvasH };
}
const centre = (r) => ({ x: r.x + r.w / 2, y: r.y + r.h / 2 });
async function tap(u) {
  const p = await toPage(u);
  await page.touchscreen.tap(p.x, p.y);
}
async function tapObject(d, p) {
  const o = objectAt(d, p);
  if (!o) throw new Error(`no active ${p} to tap`);
  await tap(centre(o.rect));
}
// A finger's drag from a to b (canvas units) over some frames, let go at once: a fling.
async function drag(a, b, steps = 8) {
  const cdp = await context.newCDPSession(page);
  const from = await toPage(a), to = await toPage(b);
  const point = (t) => [{ x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t, id: 1 }];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: point(0) });
  for (let i = 1; i <= steps; ++i) {
    await page.waitForTimeout(16);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: point(i / steps) });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}
const shot = (file) => page.locator('#canvas').screenshot({ path: path.join(work, file) });

// ---- the user's path ----
const moments = {};
try {
  // Until the first tap nothing may count as the user's gesture, which page.evaluate does:
  // these looks go through the DevTools protocol without one.
  const cdp = await context.newCDPSession(page);
  const look = async (expression) => {
    const r = await cdp.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.text}`);
    return r.result.value;
  };
  await page.goto(url);
  // The moment of the first frame with the title, on the page's clock (from its navigation).
  const drawnAt = await look(`new Promise((done) => {
    const drawn = () => window.Module && Module.calledRun && Module._galardex_frames() > 0 &&
      Module.UTF8ToString(Module._galardex_scenes()) === '["Title"]';
    const wait = () => (drawn() ? done(performance.now()) : requestAnimationFrame(wait));
    wait();
  })`);
  console.log(`figure: page load to title drawn: ${Math.round(drawnAt)} ms`);
  check(true, 'the title draws');
  await new Promise((r) => setTimeout(r, 1000));
  const sound = await look('[Module.SDL2.audioContext.state, Module._galardex_audio_frames()]');
  check(sound[0] === 'suspended' && sound[1] === 0, 'no sound before the first tap', sound.join(', '));
  await cdp.detach();
  await page.waitForTimeout(1500);
  await shot('web-title.png');
  moments.title = await gameTime();

  const title = await dump();
  moments.start = await gameTime();
  const startTap = Date.now();
  await tapObject(title, 'Canvas/StartApp');
  await waitScenes(['Dex', 'Loading']);
  console.log(`figure: Start to the list built (under the loading overlay): ${Date.now() - startTap} ms`);
  await waitScenes(['Dex']);
  console.log(`figure: Start to the list shown (the overlay gone): ${Date.now() - startTap} ms`);
  await page.waitForTimeout(500);
  const list = await dump();
  const cards = listCards(list);
  check(cards.length === 898 && cards.every((c) => c.InUse), 'Start leads to the list with its 898 cards',
    `${cards.filter((c) => c.InUse).length} in use of ${cards.length}`);
  check(store(list).currentList.length === 898, 'the list holds 898 monsters');
  await shot('web-list.png');
  moments.list = await gameTime();
  check((await audioFrames()) > 0, 'the first tap started the sound', `${await audioFrames()} frames mixed`);

  // A tap on the first card opens its page.
  const first = cards.find((c) => c.id === 1);
  moments.card = await gameTime();
  await tap(centre(first.rect));
  await waitScenes(['Dex', 'DexJSON']);
  await page.waitForTimeout(1500);
  let pageDump = await dump();
  check(textOf(pageDump, 'PageCanvas/DexPage/Hero/Name') === 'bulbasaur', 'a tap on a card opens its page',
    textOf(pageDump, 'PageCanvas/DexPage/Hero/Name'));
  await shot('web-page.png');
  moments.page = await gameTime();

  await tapObject(pageDump, 'PageCanvas/DexPage/Hero/Next');
  await page.waitForTimeout(1000);
  pageDump = await dump();
  check(textOf(pageDump, 'PageCanvas/DexPage/Hero/Name') === 'ivysaur' && store(pageDump).currentPoke === 1,
    'Next shows the next monster', textOf(pageDump, 'PageCanvas/DexPage/Hero/Name'));

  // The browser's back closes the page, as the phone's back key does.
  await page.evaluate(() => history.back());
  await waitScenes(['Dex'], 10000).catch(() => {});
  check(JSON.stringify(await scenes()) === '["Dex"]', "the browser's back leaves the page for the list",
    JSON.stringify(await scenes()));
  await page.waitForTimeout(800);

  // A fling moves the list up and it glides on.
  const before = listCards(await dump()).find((c) => c.id === 1).rect.y;
  await drag({ x: 360, y: 1000 }, { x: 360, y: 600 });
  await page.waitForTimeout(100);
  const released = listCards(await dump()).find((c) => c.id === 1).rect.y;
  await page.waitForTimeout(800);
  const glided = listCards(await dump()).find((c) => c.id === 1).rect.y;
  check(released < before - 300 && glided < released, 'a drag scrolls the list and a fling glides on',
    `first card at ${before}, ${released} on release, ${glided} after`);

  // Search: the keyboard comes with the field, typing narrows the list, deleting widens it.
  await tapObject(await dump(), 'Canvas/Header/SearchButton');
  await page.waitForTimeout(500);
  check(await page.evaluate(() => document.activeElement && document.activeElement.id === 'keys'),
    "the search field brings the phone's keyboard");
  await page.keyboard.type('char', { delay: 60 });
  await page.waitForTimeout(800);
  let searched = store(await dump()).currentList;
  check(searched.length > 0 && searched.length < 898 && [4, 5, 6].every((id) => searched.includes(id)),
    'search narrows the list', `${searched.length} monsters: ${searched.slice(0, 8).join(', ')}`);
  const named = listCards(await dump()).filter((c) => c.InUse).map((c) => c.name);
  check(named.every((n) => n.includes('char')), 'every card left matches the search', named.slice(0, 6).join(', '));
  for (let i = 0; i < 4; ++i) await page.keyboard.press('Backspace', { delay: 40 });
  await page.waitForTimeout(800);
  searched = store(await dump()).currentList;
  check(searched.length === 898, 'deleting the search text brings the whole list back', `${searched.length}`);
  // The search folds case, accents and punctuation as the desktop's does.
  for (const [typed, id] of [['Mr. Mime', 122], ['FLABÉBÉ', 669]]) {
    await page.keyboard.type(typed, { delay: 30 });
    await page.waitForTimeout(800);
    searched = store(await dump()).currentList;
    check(searched.includes(id) && searched.length < 10, `"${typed}" finds number ${id}`, searched.join(', '));
    for (let i = 0; i < typed.length; ++i) await page.keyboard.press('Backspace', { delay: 20 });
    await page.waitForTimeout(300);
  }

  // The order of names is the browser's collation: the same as the desktop's (ICU).
  await tapObject(await dump(), 'Canvas/Header/SortButton');
  await page.waitForTimeout(500);
  const atoz = (await dump()).objects.find((o) => o.activeInHierarchy && (component(o, 'Text') || {}).text === 'A to Z');
  if (!atoz) throw new Error('no "A to Z" in the order list');
  await tap(centre(atoz.rect));
  await page.waitForTimeout(1500);
  moments.byName = store(await dump()).currentList;

  // Turned sideways, the canvas keeps its shape and the screen's pixels.
  await page.setViewportSize({ width: 640, height: 360 });
  await page.waitForTimeout(500);
  const turned = await page.evaluate(() => {
    const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
    return { w: c.width, h: c.height, cssW: r.width, cssH: r.height, ratio: devicePixelRatio };
  });
  check(Math.abs(turned.cssH - 360) < 1 && Math.abs(turned.cssW / turned.cssH - 9 / 16) < 0.01 &&
    Math.abs(turned.w - turned.cssW * turned.ratio) <= 1 && Math.abs(turned.h - turned.cssH * turned.ratio) <= 1,
    'turned sideways the canvas fits and stays sharp', JSON.stringify(turned));
  await page.setViewportSize({ width: 360, height: 640 });
  await page.waitForTimeout(500);

  // The back key on the list first closes the search field the search above left open, then
  // quits: the page leaves for the one before it.
  await page.evaluate(() => history.back());
  await page.waitForTimeout(800);
  check(page.url() !== 'about:blank', 'the back key closes the open search before it leaves the list', page.url());
  await page.evaluate(() => history.back());
  await page.waitForURL('about:blank', { timeout: 10000 }).catch(() => {});
  check(page.url() === 'about:blank', 'the back key on the list leaves the page for the one before', page.url());

  // The online page, against the mirror.
  const mirror = await startMirror();
  if (mirror) {
    try {
      await page.goto(`${url}?scene=Online&api-base=${encodeURIComponent(mirror.base)}`);
      await ready();
      const hero = 'Canvas/Page/PageContent/Hero/pokeName';
      const description = 'Canvas/Page/PageContent/DescriptionBox/PokeDescription';
      let online = null;
      for (let i = 0; i < 100; ++i) {
        await page.waitForTimeout(100);
        online = await dump();
        if (textOf(online, hero) === 'bulbasaur' && (textOf(online, description) || '').length > 20) break;
      }
      check(textOf(online, hero) === 'bulbasaur' && (textOf(online, description) || '').length > 20,
        'the online page reads the service through the browser', `${textOf(online, hero)}: ${textOf(online, description)}`);
      await tapObject(online, 'Canvas/Page/PageContent/Moves/NextPokemon');
      for (let i = 0; i < 50 && textOf(online, hero) !== 'ivysaur'; ++i) {
        await page.waitForTimeout(100);
        online = await dump();
      }
      check(textOf(online, hero) === 'ivysaur', 'the online page shows the next monster', textOf(online, hero));
    } finally {
      mirror.child.kill();
    }
  } else {
    console.log('(no mirror or data: the online page is not tried)');
  }

  // The music room's audio clock advances.
  await page.goto(url);
  await ready();
  await waitScenes(['Title'], 60000);
  await page.waitForTimeout(500);
  await tapObject(await dump(), 'Canvas/MusicButton');
  await waitScenes(['MusicRoom'], 30000);
  await page.waitForTimeout(1000);
  const f0 = await audioFrames();
  const t0 = Date.now();
  await page.waitForTimeout(1000);
  const f1 = await audioFrames();
  const rate = (f1 - f0) / ((Date.now() - t0) / 1000);
  const memory = await page.evaluate(() => Module.HEAP8.length);
  console.log(`figure: the page's memory in the music room: ${(memory / 1048576).toFixed(0)} MB`);
  check(rate > 20000, "the music room's audio clock advances", `${Math.round(rate)} frames a second`);
} catch (err) {
  check(false, 'the run', err.stack || String(err));
}

// ---- the native program's screenshots at the same moments, and the comparison ----
try {
  const script = [
    `wait ${moments.title.toFixed(3)}`, 'screenshot native-title.png',
    `wait ${(moments.start - moments.title).toFixed(3)}`, 'tap name:StartApp',
    `wait ${(moments.list - moments.start).toFixed(3)}`, 'screenshot native-list.png',
    `wait ${(moments.card - moments.list).toFixed(3)}`, 'tap text:bulbasaur',
    `wait ${(moments.page - moments.card).toFixed(3)}`, 'screenshot native-page.png',
    'key back', 'wait 1', 'tap name:SortButton', 'frames 2', 'tap text:A to Z', 'wait 1.5', 'dump native-atoz.json',
  ].join('\n');
  fs.writeFileSync(path.join(work, 'native.script'), script + '\n');
  const run = spawnSync(program, ['--headless', '--data-dir', path.join(work, 'native-data'), '--script', 'native.script'],
    { cwd: work, encoding: 'utf8' });
  if (!check(run.status === 0, 'the native program makes the reference screenshots', run.stderr.slice(-500))) throw 0;
  const nativeOrder = store(JSON.parse(fs.readFileSync(path.join(work, 'native-atoz.json'), 'utf8'))).currentList;
  const sameOrder = moments.byName && JSON.stringify(moments.byName) === JSON.stringify(nativeOrder);
  const firstOff = moments.byName ? moments.byName.findIndex((id, i) => id !== nativeOrder[i]) : -1;
  check(sameOrder && nativeOrder.length === 898, 'names sort A to Z as on the desktop',
    sameOrder ? `${nativeOrder.length} names` : `first difference at ${firstOff}`);
  const compare = await context.newPage();
  for (const name of ['title', 'list', 'page']) {
    const stats = await compare.evaluate(comparePictures, {
      a: fs.readFileSync(path.join(work, `web-${name}.png`)).toString('base64'),
      b: fs.readFileSync(path.join(work, `native-${name}.png`)).toString('base64'),
    });
    check(stats.sameSize && stats.blocksOff <= 0.03 && stats.meanDiff <= 6,
      `the ${name} matches the native screenshot`,
      `${(stats.blocksOff * 100).toFixed(2)}% of 16 x 16 blocks off, mean difference ${stats.meanDiff.toFixed(2)} of 255`);
  }
} catch (err) {
  if (err !== 0) check(false, 'the comparison', err.stack || String(err));
}

// Both pictures (PNG, base64) drawn in the browser and compared: the mean difference per
// channel, and the share of 16 x 16 blocks whose mean colour is off by more than 24.
async function comparePictures({ a, b }) {
  const load = async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = canvas.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    return g.getImageData(0, 0, bitmap.width, bitmap.height);
  };
  const [pa, pb] = [await load(a), await load(b)];
  if (pa.width !== pb.width || pa.height !== pb.height) return { sameSize: false, blocksOff: 1, meanDiff: 255 };
  const w = pa.width, h = pa.height, B = 16;
  let total = 0, off = 0, blocks = 0;
  for (let by = 0; by < h; by += B) {
    for (let bx = 0; bx < w; bx += B) {
      const sum = [0, 0, 0, 0, 0, 0];
      let n = 0;
      for (let y = by; y < Math.min(by + B, h); ++y) {
        for (let x = bx; x < Math.min(bx + B, w); ++x) {
          const i = (y * w + x) * 4;
          for (let c = 0; c < 3; ++c) {
            sum[c] += pa.data[i + c];
            sum[3 + c] += pb.data[i + c];
            total += Math.abs(pa.data[i + c] - pb.data[i + c]);
          }
          ++n;
        }
      }
      let worst = 0;
      for (let c = 0; c < 3; ++c) worst = Math.max(worst, Math.abs(sum[c] - sum[3 + c]) / n);
      if (worst > 24) ++off;
      ++blocks;
    }
  }
  return { sameSize: true, blocksOff: off / blocks, meanDiff: total / (w * h * 3) };
}

// The player's marks outlive the browser: two cards marked caught, the browser closed and
// launched again on the same profile, and the list shows them marked.
try {
  const progress = 'Canvas/Header/ProgressLabel';
  const openList = async () => {
    await page.goto(`${url}?scene=Dex`);
    await ready();
    await waitScenes(['Dex'], 60000);
    await page.waitForTimeout(800);
  };
  // Every card has the same path: a card's mark control is the first one after it in the dump.
  const markOf = (d, id) => {
    const at = d.objects.findIndex((o) => o.path.includes('/DexList/') && component(o, 'CardIndex') &&
      component(o, 'CardIndex').id === id && o.activeInHierarchy);
    if (at < 0) return null;
    return d.objects.slice(at + 1).find((o) => o.path === `${d.objects[at].path}/CardMark`);
  };
  const shownCaught = (d, id) => {
    const face = component(markOf(d, id), 'Image');
    return Boolean(face && face.color && face.color[0] > 0.8 && face.color[1] < 0.2);
  };
  await openList();
  let d = await dump();
  for (const id of [1, 4]) {
    const mark = markOf(d, id);
    if (!mark) throw new Error(`no card ${id} to mark`);
    await tap(centre(mark.rect));
    await page.waitForTimeout(300);
  }
  await page.waitForTimeout(1500);  // written, then copied to IndexedDB
  d = await dump();
  check(textOf(d, progress) === 'Caught: National 2/898' && shownCaught(d, 1) && shownCaught(d, 4) && !shownCaught(d, 2),
    'a tap on a card marks it caught at once', textOf(d, progress));
  await context.close();
  await launch();
  await openList();
  for (let i = 0; i < 50 && textOf(d = await dump(), progress) !== 'Caught: National 2/898'; ++i)
    await page.waitForTimeout(200);
  const marked = [1, 2, 3, 4, 5].filter((id) => shownCaught(d, id));
  check(textOf(d, progress) === 'Caught: National 2/898' && JSON.stringify(marked) === '[1,4]',
    'the marks are there when the browser is launched again', `${textOf(d, progress)}; cards ${marked.join(', ')}`);
  await shot('web-marks.png');
} catch (err) {
  check(false, 'the marks across launches', err.stack || String(err));
}

await context.close();
server.close();
fs.rmSync(profile, { recursive: true, force: true });
const problems = consoleLines.filter((l) => l.startsWith('error') || l.startsWith('pageerror'));
check(problems.length === 0, 'the page logs no errors', problems.slice(0, 5).join(' | '));
if (failures) {
  console.log(`the page's console:\n  ${consoleLines.slice(-40).join('\n  ')}`);
  console.log(`${failures} check(s) failed; screenshots in ${work}`);
  process.exit(1);
}
console.log('browser test passed');

// The editor page in headless Chromium against a stand-in bridge: the real bridge script over a
// recording message handler, a recorded hello replayed, and checks of what the page posts (the
// messages and their gestures) for typed values, resets, drags, the wheel, keys, presets, the
// CC map and the status line; screenshots at the three sizes kept as test output.
//   BRISQUELLE_UI=build/ui BRISQUELLE_FIXTURES=tests/fixtures BRISQUELLE_SHOTS=out node --test
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";

const UI = process.env.BRISQUELLE_UI;
const FIXTURES = process.env.BRISQUELLE_FIXTURES;
const SHOTS = process.env.BRISQUELLE_SHOTS;
const BRIDGE_SOURCE = process.env.BRISQUELLE_BRIDGE_SCRIPT;
const ORIGIN = "http://tarnu-ui.test";

const fixture = (name) => JSON.parse(fs.readFileSync(path.join(FIXTURES, name), "utf8"));
const HELLO = fixture("controller/hello_fresh.json");
const presetValues = (id) => HELLO.factoryPresets.find((p) => p.id === id).values;

// The bridge script the editor process injects, taken from its one source.
const BRIDGE = (() => {
  const text = fs.readFileSync(BRIDGE_SOURCE, "utf8");
  const m = /kBridgeScript =\s*"((?:[^"\\]|\\.)*)"/.exec(text);
  assert.ok(m, "bridge script not found in " + BRIDGE_SOURCE);
  return JSON.parse('"' + m[1] + '"');
})();

const TYPES = { html: "text/html", js: "text/javascript", css: "text/css", json: "application/json" };

let browser;
before(async () => {
  const args = ["--headless", "--disable-gpu", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--no-first-run"];
  if (process.getuid && process.getuid() === 0) { args.push("--no-sandbox"); }
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true, args
  });
  if (SHOTS) { fs.mkdirSync(SHOTS, { recursive: true }); }
});
after(async () => { if (browser) { await browser.close(); } });

// A page at `size`, ready, with `hello` delivered (the recorded one unless given).
async function openEditor(size = { width: 1120, height: 760 }, hello = HELLO) {
  const context = await browser.newContext({ viewport: size, deviceScaleFactor: 1 });
  const page = await context.newPage();
  // Everything comes from the built folder; nothing goes to any network.
  await page.route("**/*", async (route) => {
    const url = new URL(route.request().url());
    if (url.origin !== ORIGIN) { return route.abort(); }
    const file = path.join(UI, url.pathname === "/" ? "index.html" : url.pathname);
    if (!file.startsWith(UI) || !fs.existsSync(file)) { return route.fulfill({ status: 404 }); }
    return route.fulfill({ body: fs.readFileSync(file), contentType: TYPES[path.extname(file).slice(1)] });
  });
  await page.addInitScript(() => {
    window.__posted = [];
    window.webkit = { messageHandlers: { tarnu: { postMessage: (text) => window.__posted.push(JSON.parse(text)) } } };
  });
  await page.addInitScript(BRIDGE);
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  await page.goto(ORIGIN + "/index.html");
  await page.waitForFunction(() => window.__posted.some((m) => m.type === "tarnu.ready"));
  assert.deepEqual(await take(page), [{ type: "tarnu.ready" }]);
  if (hello) { await deliver(page, hello); }
  page.errors = errors;
  return page;
}

const deliver = (page, message) => page.evaluate((m) => window.tarnuHost._deliver(m), message);
async function take(page) {
  return page.evaluate(() => window.__posted.splice(0, window.__posted.length));
}
// What the page posted once its bursts have ended.
async function settled(page) {
  await page.waitForTimeout(520);
  return take(page);
}
const gesture = (path, ...values) => [
  { type: "tarnu.beginEdit", path },
  ...values.map((value) => ({ type: "tarnu.setParam", path, value })),
  { type: "tarnu.endEdit", path }
];
const control = (page, path) => page.locator(`[data-path="${path}"]`);
async function centre(page, selector) {
  const box = await page.locator(selector).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

test("builds every control from the hello and names the current preset", async () => {
  const page = await openEditor();
  assert.equal(await page.locator("[data-path]").count(), 25);
  assert.equal(await control(page, "mix.wet").locator(".readout").textContent(), "50 %\u22126.0 dB");
  assert.equal(await control(page, "mix.wet").locator(".dial").getAttribute("aria-valuetext"), "50 % \u00b7 \u22126.0 dB");
  assert.equal(await control(page, "comp.ratio").locator(".readout").textContent(), "4:1");
  assert.equal(await control(page, "sync.left").locator("option:checked").textContent(), "1/8");
  assert.equal(await control(page, "sync.left").locator(".detail").textContent(), "250 ms");
  assert.equal(await control(page, "sync.right").locator("option:checked").textContent(), "1/2");
  assert.equal(await page.locator("#preset").inputValue(), "vocal-bounce");
  assert.equal(await page.locator("#preset-changed").isHidden(), true);
  // Screen readers get a label and the value with its unit.
  const dial = control(page, "tone.high").locator(".dial");
  assert.equal(await dial.getAttribute("role"), "slider");
  assert.equal(await dial.getAttribute("aria-valuetext"), "6.00 kHz");
  const label = await dial.getAttribute("aria-labelledby");
  assert.equal(await page.locator("#" + label).textContent(), "High Cut");
  // The page's own tooltips only: WebKit shows titles as native ones, in GTK's style.
  await page.waitForFunction(() => document.querySelector("svg.pattern").getAttribute("aria-label"));
  assert.match(await page.locator("svg.pattern").getAttribute("aria-label"), /^Echo pattern: left repeats every 250 ms/);
  assert.equal(await page.locator("[title], svg title").count(), 0);
  // The colour the editor process paints first is the page's own.
  const theme = await page.locator('meta[name="theme-color"]').getAttribute("content");
  const body = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  const hex = "#" + body.match(/\d+/g).slice(0, 3).map((n) => Number(n).toString(16).padStart(2, "0")).join("");
  assert.equal(hex, theme);
  assert.deepEqual(page.errors, []);
});

test("a typed value is read as the plug-in reads text or in the units shown, in one gesture; anything else reverts", async () => {
  const page = await openEditor();
  const cases = [
    // A bare number is the plain value, as the plug-in reads text.
    ["mix.wet", "0.7", 0.7, "70 %\u22123.1 dB"],
    ["tone.low", "1e9", 2000, "2.00 kHz"],
    ["comp.threshold", "-inf", -60, "\u221260.0 dB"],
    ["motion.depth", "0x1p-2", 0.25, "25 %"],
    ["comp.ratio", "8", 8, "8:1"],
    // The units the readout shows, its own signs, and a decimal comma.
    ["mix.wet", "50 %", 0.5, "50 %\u22126.0 dB"],
    ["mix.wet", "-6 dB", Math.pow(10, -6 / 20), "50.1 %\u22126.0 dB"],
    ["master.level", "\u221212dB", Math.pow(10, -12 / 20), "25.1 %\u221212.0 dB"],
    ["mix.dry", "-inf dB", 0, "0 %\u2212\u221e dB"],
    ["mix.dry", "\u2212\u221e dB", 0, "0 %\u2212\u221e dB"],
    ["space.bloom", "40%", 0.4, "40 %"],
    ["tone.high", "7,5 kHz", 7500, "7.50 kHz"],
    ["tone.low", "880 hz", 880, "880 Hz"],
    ["mix.wet", "0,7", 0.7, "70 %\u22123.1 dB"],
    ["sync.bpm", "99.6 bpm", 100, "100 BPM"],
    ["comp.threshold", "-12 dB", -12, "\u221212.0 dB"],
    ["comp.ratio", "  4.5:1", 4.5, "4.5:1"],
    ["comp.ratio", "3:2", 1.5, "1.5:1"],
    // No number, or a unit the control does not show: the value stays.
    ["mix.dry", "nan", null, "0 %\u2212\u221e dB"],
    ["mix.dry", "loud", null, "0 %\u2212\u221e dB"],
    ["mix.wet", "0.7 abc", null, "70 %\u22123.1 dB"],
    ["comp.threshold", "-12 %", null, "\u221212.0 dB"],
    ["sync.bpm", "90 Hz", null, "100 BPM"],
    ["motion.rate", "500 mHz", null, "0.40 Hz"],
    ["tone.high", "6 kHz 2", null, "7.50 kHz"],
    ["comp.ratio", "4:0", null, "1.5:1"]
  ];
  for (const [path, text, value, shown] of cases) {
    await control(page, path).locator(".readout").dblclick();
    const input = control(page, path).locator("input.typing");
    await input.fill(text);
    await input.press("Enter");
    assert.deepEqual(await take(page), value === null ? [] : gesture(path, value), text);
    assert.equal(await control(page, path).locator(".readout").textContent(), shown, text);
  }
  // The typing field lies over the readout: nothing in the panel moves while it is open.
  const boxes = () => page.locator(".panel-mix [data-path]").evaluateAll((nodes) =>
    nodes.map((n) => { const r = n.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; }));
  const before = await boxes();
  await control(page, "mix.wet").locator(".readout").dblclick();
  assert.deepEqual(await boxes(), before);
  await control(page, "mix.wet").locator("input.typing").press("Escape");
  // Escape leaves the value as it was.
  await control(page, "mix.wet").locator(".readout").dblclick();
  await control(page, "mix.wet").locator("input.typing").fill("0.1");
  await control(page, "mix.wet").locator("input.typing").press("Escape");
  assert.deepEqual(await take(page), []);
});

test("double-click resets to the default in one gesture, without a jump to the pointer or a drag from jitter", async () => {
  const page = await openEditor();
  await deliver(page, { type: "tarnu.paramChanged", path: "space.bloom", value: 0.9, normalized: 0.9 });
  await control(page, "space.bloom").locator(".dial").dblclick({ position: { x: 2, y: 2 } });
  assert.deepEqual(await take(page), gesture("space.bloom", 0.15));

  // A hand's double-click: a pixel off between and during the clicks.
  await deliver(page, { type: "tarnu.paramChanged", path: "sync.bpm", value: 150, normalized: 0.55 });
  const at = await centre(page, '[data-path="sync.bpm"] .dial');
  await page.mouse.move(at.x, at.y);
  await page.mouse.down();
  await page.mouse.move(at.x, at.y - 1);
  await page.mouse.up();
  await page.mouse.move(at.x + 1, at.y - 1);
  await page.mouse.down({ clickCount: 2 });
  await page.mouse.move(at.x + 1, at.y - 2);
  await page.mouse.up({ clickCount: 2 });
  assert.deepEqual(await take(page), gesture("sync.bpm", 120));

  // The lists reset too, from a double-click on their label (the list itself opens on a press).
  for (const [path, value] of [["sync.left", 5], ["sync.right", 11], ["bounce.seed", 1]]) {
    await control(page, path).locator("select").selectOption("0");
    await take(page);
    await control(page, path).locator(".label").dblclick();
    assert.deepEqual(await take(page), gesture(path, value), path);
    assert.equal(await control(page, path).locator("select").inputValue(), String(value));
  }
});

test("a drag is one gesture; Shift makes it ten times finer", async () => {
  const page = await openEditor();
  async function drag(path, shift) {
    const at = await centre(page, `[data-path="${path}"] .dial`);
    await page.mouse.move(at.x, at.y);
    if (shift) { await page.keyboard.down("Shift"); }
    await page.mouse.down();
    await page.mouse.move(at.x, at.y - 120, { steps: 12 });
    await page.mouse.up();
    if (shift) { await page.keyboard.up("Shift"); }
    const sent = await take(page);
    assert.deepEqual(sent[0], { type: "tarnu.beginEdit", path });
    assert.deepEqual(sent[sent.length - 1], { type: "tarnu.endEdit", path });
    assert.equal(sent.filter((m) => m.type !== "tarnu.setParam").length, 2);
    return sent[sent.length - 2].value;
  }
  const coarse = await drag("mix.wet", false);
  const fine = await drag("motion.depth", true);
  assert.ok(Math.abs(coarse - 1) < 1e-9, "coarse " + coarse);  // 0.5 + 120/240
  assert.ok(Math.abs(fine - (0.2 + 0.05)) < 1e-6, "fine " + fine);
});

test("the wheel turns the control under it, not the page, one gesture per burst; keys too", async () => {
  const page = await openEditor({ width: 720, height: 520 });
  const main = page.locator("main");
  await control(page, "mix.duck").scrollIntoViewIfNeeded();
  const at = await centre(page, '[data-path="mix.duck"] .dial');
  await page.mouse.move(at.x, at.y);
  const scrolled = await main.evaluate((m) => m.scrollTop);
  for (let i = 0; i < 3; i += 1) { await page.mouse.wheel(0, -100); }
  const wheel = await settled(page);
  assert.deepEqual(wheel.map((m) => m.type), ["tarnu.beginEdit", "tarnu.setParam", "tarnu.setParam", "tarnu.setParam", "tarnu.endEdit"]);
  assert.ok(Math.abs(wheel[3].value - 0.03) < 1e-9, "value " + wheel[3].value);
  assert.equal(await main.evaluate((m) => m.scrollTop), scrolled);

  await control(page, "mix.duck").locator(".dial").focus();
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Shift+ArrowUp");
  const keys = await settled(page);
  assert.deepEqual(keys.map((m) => m.type), ["tarnu.beginEdit", "tarnu.setParam", "tarnu.setParam", "tarnu.endEdit"]);
  assert.ok(Math.abs(keys[2].value - 0.021) < 1e-9, "value " + keys[2].value);
});

test("the wheel counts how far it turned: a touchpad's small steps add up, a notch is one step", async () => {
  const page = await openEditor();
  const at = await centre(page, '[data-path="sync.bpm"] .dial');
  await page.mouse.move(at.x, at.y);
  const wheel = (deltaY, deltaMode = 0) => page.locator('[data-path="sync.bpm"] .dial').evaluate(
    (dial, [y, mode]) => dial.dispatchEvent(new WheelEvent("wheel", { deltaY: y, deltaMode: mode, bubbles: true, cancelable: true })),
    [deltaY, deltaMode]);
  // A notch of Tempo is 2 BPM; thirty 4-pixel events are 120 pixels, one notch's worth.
  for (let i = 0; i < 10; i += 1) { await wheel(-4); }
  assert.deepEqual(await take(page), []);
  for (let i = 0; i < 20; i += 1) { await wheel(-4); }
  assert.deepEqual(await settled(page), gesture("sync.bpm", 122));
  // One notch as WebKitGTK (83 px), a line-mode wheel (3 lines) and Chromium (100 px) give it.
  for (const [delta, mode, value] of [[-83, 0, 124], [-3, 1, 126], [100, 0, 124]]) {
    await wheel(delta, mode);
    assert.deepEqual(await settled(page), gesture("sync.bpm", value), `${delta} in mode ${mode}`);
  }
  // At the end of the range a notch changes nothing and sends nothing.
  await deliver(page, { type: "tarnu.paramChanged", path: "sync.bpm", value: 240, normalized: 1 });
  await wheel(-100);
  assert.deepEqual(await settled(page), []);
});

test("the wheel over a list or a switch changes it as on a knob (up is higher) and never scrolls the page", async () => {
  const page = await openEditor({ width: 720, height: 520 });
  const main = page.locator("main");
  const over = async (path) => {
    await control(page, path).scrollIntoViewIfNeeded();
    const at = await centre(page, `[data-path="${path}"]`);
    await page.mouse.move(at.x, at.y);
    return main.evaluate((m) => m.scrollTop);
  };
  let scrolled = await over("sync.left");
  await page.mouse.wheel(0, -100);
  assert.deepEqual(await settled(page), gesture("sync.left", 6));
  await page.mouse.wheel(0, 100);
  await page.mouse.wheel(0, 100);
  assert.deepEqual(await settled(page), gesture("sync.left", 5, 4));

  scrolled = await over("verb.on");
  await page.mouse.wheel(0, -100);
  await page.mouse.wheel(0, -100);  // already on
  assert.deepEqual(await settled(page), gesture("verb.on", 1));
  await page.mouse.wheel(0, 100);
  assert.deepEqual(await settled(page), gesture("verb.on", 0));
  assert.equal(await main.evaluate((m) => m.scrollTop), scrolled);

  scrolled = await over("sync.source");  // inactive: takes nothing, scrolls nothing
  await page.mouse.wheel(0, -100);
  assert.deepEqual(await settled(page), []);
  assert.equal(await main.evaluate((m) => m.scrollTop), scrolled);
});

test("divisions by note value with their time; Sync shown inactive and sending nothing", async () => {
  const page = await openEditor();
  const names = await control(page, "sync.left").locator("option").allTextContents();
  assert.deepEqual(names, ["1/32", "1/16 triplet", "1/16", "1/8 triplet", "1/16 dotted", "1/8",
    "1/4 triplet", "1/8 dotted", "1/4", "1/2 triplet", "1/4 dotted", "1/2", "1/2 dotted", "1/1"]);
  await control(page, "sync.left").locator("select").selectOption("7");
  assert.deepEqual(await take(page), gesture("sync.left", 7));
  assert.equal(await control(page, "sync.left").locator(".detail").textContent(), "375 ms");
  await deliver(page, { type: "tarnu.paramChanged", path: "sync.bpm", value: 90, normalized: 0.25 });
  assert.equal(await control(page, "sync.left").locator(".detail").textContent(), "500 ms");

  const sync = control(page, "sync.source").locator("button");
  assert.equal(await sync.getAttribute("aria-disabled"), "true");
  await sync.click({ force: true });
  assert.deepEqual(await take(page), []);
  const description = await page.locator("#" + (await sync.getAttribute("aria-describedby"))).textContent();
  assert.match(description, /host's tempo is not read/);
});

test("the preset chooser follows a host program change, marks a change, and steps", async () => {
  const page = await openEditor();
  // As a host that keeps values in single precision sends them back.
  const dotted = presetValues("dotted-pong");
  for (const [path, value] of Object.entries(dotted)) {
    await deliver(page, { type: "tarnu.paramChanged", path, value: Math.fround(value), normalized: 0 });
  }
  await page.waitForTimeout(120);
  assert.equal(await page.locator("#preset").inputValue(), "dotted-pong");
  assert.equal(await page.locator("#preset-changed").isHidden(), true);
  await deliver(page, { type: "tarnu.paramChanged", path: "mix.wet", value: 0.123, normalized: 0.123 });
  await page.waitForTimeout(120);
  assert.equal(await page.locator("#preset-changed").isVisible(), true);
  await page.locator("#preset-next").click();
  assert.deepEqual(await take(page), [{ type: "tarnu.loadFactoryPreset", id: "three-over-four" }]);
  await page.locator("#preset-prev").click();
  await page.locator("#preset").selectOption("full-chain");
  assert.deepEqual(await take(page), [
    { type: "tarnu.loadFactoryPreset", id: "dotted-pong" },
    { type: "tarnu.loadFactoryPreset", id: "full-chain" }
  ]);
});

test("a reopened editor shows the current preset and its change mark from the hello", async () => {
  const values = { ...presetValues("dotted-pong"), "mix.wet": 0.2 };
  const hello = {
    ...HELLO,
    params: HELLO.params.map((p) => ({ ...p, value: values[p.path] })),
    presetState: { factoryCount: 7, currentId: "factory.dotted-pong", currentName: "Dotted Pong", dirty: true }
  };
  const page = await openEditor(undefined, hello);
  assert.equal(await page.locator("#preset").inputValue(), "dotted-pong");
  assert.equal(await page.locator("#preset-changed").isVisible(), true);
});

test("the MIDI CC panel lists the map and assigns, changes and removes, keeping what it does not show", async () => {
  const page = await openEditor();
  const map = fixture("documents/cc_map_full.json");
  await deliver(page, { type: "tarnu.ccMapChanged", map });
  await page.locator("#cc-toggle").click();
  const rows = page.locator(".cc-row");
  assert.equal(await rows.count(), 4);

  await rows.nth(1).locator("input.cc-number").fill("75");
  await rows.nth(1).locator("input.cc-number").press("Tab");
  let sent = await take(page);
  assert.equal(sent.length, 1);
  assert.equal(sent[0].type, "tarnu.setCcMap");
  const changed = structuredClone(map);
  changed.bindings[1].cc = 75;
  assert.deepEqual(sent[0].map, changed);

  await rows.nth(0).locator(".cc-remove").click();
  sent = await take(page);
  assert.deepEqual(sent[0].map.bindings, map.bindings.slice(1));

  const add = page.locator(".cc-add");
  await add.locator("select.cc-param").selectOption("sync.bpm");
  await add.locator("input.cc-number").fill("20");
  await add.locator("select.cc-channel").selectOption("3");
  await add.locator(".cc-add-button").click();
  sent = await take(page);
  assert.deepEqual(sent[0].map.bindings, [...map.bindings, { cc: 20, path: "sync.bpm", channel: 3 }]);

  await add.locator("input.cc-number").fill("300");  // no such CC: nothing sent
  await add.locator(".cc-add-button").click();
  assert.deepEqual(await take(page), []);
});

test("the status line gives the host's rate, conversion and latency, and a failed health report plainly", async () => {
  const page = await openEditor();
  await deliver(page, {
    type: "tarnu.hostChanged",
    host: { hostName: "Ardour", sampleRate: 44100, internalSampleRate: 48000, latencySamples: 35, maxBlockFrames: 1024 }
  });
  const facts = await page.locator("#status .host-facts").textContent();
  assert.match(facts, /Ardour/);
  assert.match(facts, /44\.1 kHz, converted to 48 kHz/);
  assert.match(facts, /latency 35 samples \(0\.79 ms\)/);
  await deliver(page, fixture("diagnostics/host_changed.json"));
  assert.match(await page.locator("#status .host-facts").textContent(), /48 kHz · latency 0 samples/);
  // A host document without the plug-in's own rate: the echo's rate from the build's facts.
  await deliver(page, { type: "tarnu.hostChanged", host: { sampleRate: 96000, internalSampleRate: 0 } });
  assert.match(await page.locator("#status .host-facts").textContent(), /96 kHz, converted to 48 kHz/);
  await deliver(page, { type: "tarnu.runtimeDiagnostics", report: fixture("diagnostics/health_refused_setup.json") });
  assert.equal(await page.locator("#status .health.bad").textContent(),
    "Plug-in failed: host processing configuration is invalid");
});

test("usable at 720x520, 1120x760 and 1600x1100, the space used (screenshots kept)", async () => {
  const knobs = [];
  for (const [width, height] of [[720, 520], [1120, 760], [1600, 1100]]) {
    const page = await openEditor({ width, height });
    await deliver(page, {
      type: "tarnu.hostChanged",
      host: { hostName: "Ardour", sampleRate: 44100, internalSampleRate: 48000, latencySamples: 35 }
    });
    await page.waitForTimeout(100);
    if (SHOTS) { await page.screenshot({ path: path.join(SHOTS, `editor-${width}x${height}.png`) }); }
    const layout = await page.evaluate(() => {
      const main = document.querySelector("main");
      const inside = (inner, outer) => inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5 &&
        inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5;
      const panels = [...document.querySelectorAll(".panel")];
      return {
        wide: document.documentElement.scrollWidth, high: main.scrollHeight, room: main.clientHeight,
        cut: [...document.querySelectorAll("h2")].filter((h) => h.scrollWidth > h.clientWidth).map((h) => h.textContent),
        outside: [...document.querySelectorAll(".panel [data-path], .panel select, .panel .dial")]
          .filter((n) => !inside(n.getBoundingClientRect(), n.closest(".panel").getBoundingClientRect()))
          .map((n) => n.dataset.path || n.closest("[data-path]").dataset.path),
        unused: main.getBoundingClientRect().bottom - Math.max(...panels.map((p) => p.getBoundingClientRect().bottom)),
        knob: document.querySelector('[data-path="mix.wet"] .dial').getBoundingClientRect().width
      };
    });
    assert.ok(layout.wide <= width, `${width}x${height}: ${layout.wide} px wide`);
    assert.ok(layout.high <= layout.room, `${width}x${height}: needs scrolling`);
    assert.deepEqual(layout.cut, [], `${width}x${height}: headings cut`);
    assert.deepEqual(layout.outside, [], `${width}x${height}: controls outside their panel`);
    // The panels fill the window: no more than the padding is left below them.
    assert.ok(layout.unused <= 20, `${width}x${height}: ${layout.unused} px unused`);
    knobs.push(layout.knob);
    // Readouts are legible: never below 11 CSS pixels.
    const smallest = await page.evaluate(() => Math.min(...[...document.querySelectorAll(".readout, .label")]
      .map((n) => parseFloat(getComputedStyle(n).fontSize))));
    assert.ok(smallest >= 11, `${width}x${height}: ${smallest}px text`);
    if (SHOTS) {
      if (width === 1120) {
        await page.locator("#cc-toggle").click();
        await deliver(page, { type: "tarnu.ccMapChanged", map: fixture("documents/cc_map_full.json") });
        await page.screenshot({ path: path.join(SHOTS, "editor-cc-panel.png") });
      }
    }
    assert.deepEqual(page.errors, []);
  }
  assert.ok(knobs[0] < knobs[1] && knobs[1] < knobs[2], "knobs " + knobs);
});

// Walks through the operator console as an operator would, in headless
// Chromium driven over the DevTools protocol, against the gateway running on
// the sandbox. Saves a screenshot of every step; fails when a view shows an
// error, or nothing.
//
//   node walkthrough.mjs <vesk-gateway> <vesk-sandbox> <vesk-test-short-pause> <output dir>
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import puppeteer from 'puppeteer-core';

const [gatewayBinary, sandboxBinary, shortPauseBinary, outDir] = process.argv.slice(2).map((p) => p && resolve(p));
if (!outDir) {
  console.error('usage: node walkthrough.mjs <vesk-gateway> <vesk-sandbox> <vesk-test-short-pause> <output dir>');
  process.exit(2);
}
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const KEY = 'walkthrough-key-' + process.pid;
const STEP_TIMEOUT_MS = 30_000;
const PIPELINE_TIMEOUT_MS = 60_000;  // a few cycles of the one-second worker pause

const work = mkdtempSync(join(tmpdir(), 'vesk-browser-'));
const children = [];
let browser;

function fail(message) {
  throw new Error(message);
}

// Starts a service with its output read through pipes into child.output,
// on which written() below waits.
function start(binary, args, options) {
  const child = spawn(binary, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options });
  children.push(child);
  child.output = '';
  child.waiters = new Set();
  const arrived = (d) => {
    child.output += d;
    for (const w of child.waiters) w();
  };
  child.stdout.on('data', arrived);
  child.stderr.on('data', arrived);
  child.on('exit', () => { for (const w of child.waiters) w(); });
  return child;
}

// Resolves once the child has written `text` after `from` (an offset into
// its output), with the offset just past it; fails when the child ends or
// `limit` passes first.
function written(child, what, text, from = 0, limit = STEP_TIMEOUT_MS) {
  return new Promise((resolve, reject) => {
    const done = (error, end) => {
      clearTimeout(timer);
      child.waiters.delete(check);
      if (error) reject(new Error(`${error} waiting for ${what}\n${child.output.split('\n').slice(-15).join('\n')}`));
      else resolve(end);
    };
    const check = () => {
      const at = child.output.indexOf(text, from);
      if (at >= 0) done(null, at + text.length);
      else if (child.exitCode !== null || child.signalCode !== null) done('ended');
    };
    const timer = setTimeout(() => done('timed out'), limit);
    child.waiters.add(check);
    check();
  });
}

async function waitFor(what, fn, limit = STEP_TIMEOUT_MS) {
  const until = Date.now() + limit;
  for (;;) {
    const value = await fn().catch(() => undefined);
    if (value) return value;
    if (Date.now() > until) fail(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 250));
  }
}

function freePort() {
  return new Promise((resolve) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

async function startServices() {
  const sandbox = start(sandboxBinary, ['--dir', join(work, 'sandbox'), '--port', '0', '--control-port', '0']);
  // Its one line once it listens.
  await written(sandbox, 'the sandbox', '\n', await written(sandbox, 'the sandbox', 'vesk-sandbox https='));
  const line = sandbox.output.split('\n').find((l) => l.startsWith('vesk-sandbox '));
  const field = (name) => new RegExp(` ${name}=(\\S+)`).exec(line)[1];
  const port = await freePort();
  mkdirSync(join(work, 'gateway'));
  // The workers start with the stored pause: one second instead of the
  // default minute, so that the pipeline steps below run within seconds.
  execFileSync(shortPauseBinary, [join(work, 'gateway')]);
  const gateway = start(gatewayBinary, ['-admin', KEY, '-apikey', 'sandbox-api-key', '-authlogin', 'sandbox',
    '-password', 'sandbox', '-login', 'demo', '-issuerid', field('issuer'), '-endpoint', 'test', '-port', String(port)], {
    cwd: join(work, 'gateway'),
    env: { ...process.env, VESK_TEST_URL: `https://127.0.0.1:${field('https')}`, SSL_CERT_FILE: field('ca') },
  });
  await written(gateway, 'the gateway', 'http server started on', 0, 120_000);
  return { base: `http://127.0.0.1:${port}`, gateway };
}

let shot = 0;
async function screenshot(page, name) {
  shot += 1;
  await page.screenshot({ path: join(outDir, `${String(shot).padStart(2, '0')}-${name}.png`), fullPage: true });
}

// Opens a view and waits until it has drawn itself; fails on an error or an empty view.
async function open(page, name) {
  await page.evaluate((n) => { location.hash = n; }, name);
  await page.waitForFunction((n) => {
    const v = document.getElementById('view');
    return v.dataset.view === n && v.dataset.ready === 'true';
  }, { timeout: STEP_TIMEOUT_MS }, name);
  await settle(page);
  await check(page, name);
}

// Lets pending calls of the view finish.
async function settle(page) {
  await page.waitForNetworkIdle({ idleTime: 300, timeout: STEP_TIMEOUT_MS }).catch(() => {});
}

async function check(page, name) {
  const problem = await page.evaluate(() => {
    const v = document.getElementById('view');
    const errors = [...v.querySelectorAll('.error')].map((e) => e.textContent).filter((t) => t.trim() !== '');
    if (errors.length) return 'shows an error: ' + errors.join(' | ');
    if (v.innerText.trim() === '') return 'shows nothing';
    return '';
  });
  if (problem) {
    await screenshot(page, `${name}-failed`);
    fail(`view ${name} ${problem}`);
  }
}

async function text(page, selector) {
  return page.$eval(selector, (e) => e.textContent);
}

// Clicks the element `find` returns once there is one. A view may redraw between finding
// and clicking (a refresh that lands then); the click is then tried again on the new element.
async function clickWhen(page, what, find, ...args) {
  for (let attempt = 1; ; attempt += 1) {
    const handle = await page.waitForFunction(find, { timeout: STEP_TIMEOUT_MS }, ...args);
    try {
      await handle.asElement().click();
      return;
    } catch (e) {
      if (attempt === 5 || !/detached|not clickable|not visible/i.test(e.message)) fail(`clicking ${what}: ${e.message}`);
    } finally {
      await handle.dispose();
    }
  }
}

async function clickButton(page, scope, label) {
  await clickWhen(page, `"${label}" in ${scope}`, (s, l) =>
    [...document.querySelectorAll(`${s} button`)].find((b) => b.textContent === l && !b.disabled), scope, label);
}

// Once the gateway has logged `logged` after `mark` (an offset into its
// output), the pipeline has stored what was fetched: clicks the view's
// Refresh until `selector` matches and answers the element. A line logged
// just before its transaction commits may take a second click.
async function refreshWhenLogged(page, gateway, mark, logged, what, selector) {
  await written(gateway, what, logged, mark, PIPELINE_TIMEOUT_MS);
  return waitFor(what, async () => {
    await clickButton(page, '#view', 'Refresh');
    await settle(page);
    return page.$(selector);
  });
}

async function notice(page, what) {
  return page.waitForFunction((w) => {
    const n = document.querySelector('#view .notice');
    const e = document.querySelector('#view .error');
    if (e && e.textContent) return 'error: ' + e.textContent;
    return n && n.textContent.includes(w) ? n.textContent : false;
  }, { timeout: STEP_TIMEOUT_MS }, what).then((h) => h.jsonValue()).then((t) => {
    if (t.startsWith('error: ')) fail(t);
    return t;
  });
}

const steps = [
  {
    name: 'the key opens the console',
    async run({ page, base }) {
      await page.goto(`${base}/console/`, { waitUntil: 'networkidle0' });
      if (!(await page.$eval('#login', (e) => !e.hidden))) fail('no key form');
      await screenshot(page, 'key');
      await page.type('#key', KEY);
      await page.click('#login-form button[type=submit]');
      await page.waitForFunction(() => !document.getElementById('nav').hidden);
      const stored = await page.evaluate(() => [document.cookie, location.href, sessionStorage.getItem('vesk.adminKey')]);
      if (stored[0] !== '' || stored[1].includes(KEY) || stored[2] !== KEY) fail('the key went somewhere else than the session storage');
    },
  },
  {
    name: 'the applications view lists the queue',
    async run({ page }) {
      await open(page, 'applications');
      await screenshot(page, 'applications');
    },
  },
  {
    name: 'the catalogs show sync times and counts; a sync runs; a record is read by GUID',
    async run({ page }) {
      await open(page, 'catalogs');
      await page.waitForFunction(() => [...document.querySelectorAll('.card dd')].every((d) => d.textContent !== '…'));
      await check(page, 'catalogs');
      const units = '[data-catalog=units]';
      await clickButton(page, units, 'Sync all');
      await notice(page, 'GetUnitList started');
      await settle(page);  // the card reloads its sample after the sync starts
      await clickWhen(page, 'a unit record', (u) => document.querySelector(`${u} a`), units);
      await page.waitForSelector('#record');
      if (!(await text(page, '#record')).includes('"GUID"')) fail('no record shown');
      await check(page, 'catalogs');
      await screenshot(page, 'catalogs');
    },
  },
  {
    name: 'the own enterprises show their counters and locks',
    async run({ page }) {
      await open(page, 'enterprises');
      await page.waitForSelector('#view table');
      await screenshot(page, 'enterprises');
    },
  },
  {
    name: 'a document is fetched, accepted and goes through the queue and the live log',
    async run({ page, gateway }) {
      await open(page, 'documents');
      const mark = gateway.output.length;
      await clickButton(page, '#view', 'Fetch from the remote service');
      await notice(page, 'The fetch is queued');
      await open(page, 'applications');
      await page.waitForFunction(() => document.querySelector('#view table')?.textContent.includes('GetVetDocumentList'));
      await screenshot(page, 'applications-fetch');
      await open(page, 'documents');
      await refreshWhenLogged(page, gateway, mark, 'ВСД получены и обработаны', 'fetched documents',
        '#view table button:not(.secondary)');
      await clickButton(page, '#view table', 'XML');
      await page.waitForSelector('#xml');
      await clickButton(page, '#view table', 'Accept');
      await notice(page, 'is queued');
      await check(page, 'documents');
      await screenshot(page, 'documents');
      await open(page, 'applications');
      await page.waitForFunction(() => document.querySelector('#view table')?.textContent.includes('ProcessIncoming'),
        { timeout: STEP_TIMEOUT_MS });
      // The fetched documents were stored by the pipeline, which logged them.
      await open(page, 'log');
      await page.waitForFunction(() => document.getElementById('log-lines').textContent.includes('ВСД получены и обработаны'),
        { timeout: STEP_TIMEOUT_MS });
    },
  },
  {
    name: 'a discrepancy is resolved with a counted volume',
    async run({ page, gateway }) {
      await open(page, 'stock');
      const mark = gateway.output.length;
      await clickButton(page, '#view', 'Fetch from the remote service');
      await notice(page, 'The fetch is queued');
      const volume = await refreshWhenLogged(page, gateway, mark, 'Stock entries saved to db', 'fetched stock entries',
        '#view table input[type=number]');
      await volume.click({ count: 3 });
      await volume.type('12.5');
      await clickButton(page, '#view table', 'Resolve discrepancy');
      await notice(page, 'is queued');
      await screenshot(page, 'stock');
    },
  },
  {
    name: 'the status view shows the queue and the catalogs from the metrics',
    async run({ page }) {
      await open(page, 'status');
      // The units catalog was synchronised at start.
      await page.waitForFunction(() => {
        const rows = [...document.querySelectorAll('#view tr')].map((r) => r.innerText);
        return rows.some((r) => r.startsWith('units') && !r.includes('\t0\t'));
      }, { timeout: STEP_TIMEOUT_MS });
      await screenshot(page, 'status');
    },
  },
  {
    name: 'a refused setting shows its message; a valid one is saved',
    async run({ page }) {
      await open(page, 'settings');
      const pause = await page.$('#WorkerPause');
      await pause.click({ count: 3 });
      await pause.type('10');
      await page.click('#settings-form button[type=submit]');
      await page.waitForFunction(() => document.getElementById('validation').textContent !== '');
      const refused = await text(page, '#validation');
      if (!refused.includes('worker pause should be in range 1-1000')) fail(`unexpected refusal: ${refused}`);
      await screenshot(page, 'settings-refused');
      await pause.click({ count: 3 });
      await pause.type('15');  // the shortest the route takes (the steps above ran on the stored pause)
      await page.click('#settings-form button[type=submit]');
      await notice(page, 'Saved');
      if ((await text(page, '#validation')) !== '') fail('the refusal stayed');
    },
  },
  {
    name: 'the live log shows the lines the gateway logged',
    async run({ page }) {
      await open(page, 'log');
      await page.waitForFunction(() => document.getElementById('log-status').textContent === 'connected',
        { timeout: STEP_TIMEOUT_MS });
      // The unit synchronisation above logged at info level.
      await page.waitForFunction(() => document.getElementById('log-lines').textContent.includes('units'),
        { timeout: STEP_TIMEOUT_MS });
      await screenshot(page, 'log');
    },
  },
];

async function main() {
  mkdirSync(outDir, { recursive: true });
  for (const f of readdirSync(outDir)) if (f.endsWith('.png')) rmSync(join(outDir, f));  // a former run's
  const { base, gateway } = await startServices();
  browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: join(work, 'profile'),
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run'],
  });
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  const problems = [];
  page.on('pageerror', (e) => problems.push(`script error: ${e.message}`));
  // Answers with an error status are the views' to show; anything else logged as an error is a fault.
  page.on('console', (m) => {
    if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) problems.push(`console: ${m.text()}`);
  });
  page.on('dialog', (d) => d.accept());
  const ran = [];
  for (const step of steps) {
    await step.run({ page, base, gateway });
    if (problems.length) fail(`during "${step.name}": ${problems.join('; ')}`);
    ran.push(step.name);
  }
  console.log(`walk-through steps run (${ran.length}):\n  ${ran.join('\n  ')}`);
  console.log(`screenshots in ${outDir}`);
}

try {
  await main();
} catch (e) {
  console.error(`walk-through failed: ${e.message}`);
  for (const c of children) console.error(c.output.split('\n').slice(-15).join('\n'));
  process.exitCode = 1;
} finally {
  if (browser) await browser.close().catch(() => {});
  for (const c of children) c.kill('SIGTERM');
  rmSync(work, { recursive: true, force: true });
}

// A small client of Chromium's DevTools protocol over a pipe (--remote-debugging-pipe), for
// the page's tests and benchmark: Debian's chromium, headless, no port, nothing downloaded.
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const CHROMIUM = process.env.CARWASH_CHROMIUM || '/usr/bin/chromium';

// Flags that make headless WebGL draw and keep a closed network quiet.
const chromiumFlags = (userDataDir) => {
  const flags = [
    '--headless=new',
    '--remote-debugging-pipe',
    `--user-data-dir=${userDataDir}`,
    '--enable-unsafe-swiftshader',
    '--use-angle=swiftshader',
    '--ignore-gpu-blocklist',
    '--autoplay-policy=no-user-gesture-required',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-default-apps',
    '--disable-extensions',
    '--no-first-run',
    '--no-default-browser-check',
    '--disable-quic',
    '--disable-features=Translate,MediaRouter,OptimizationHints',
    '--mute-audio',
    // The tests and benchmarks talk to loopback only: the build's own addresses (the probe,
    // the links) must fail here rather than reach the world.
    '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
    'about:blank',
  ];
  // Chromium's sandbox refuses to run as root; elsewhere it stays on.
  if (typeof process.getuid === 'function' && process.getuid() === 0) flags.unshift('--no-sandbox');
  return flags;
};

class Browser {
  static async launch() {
    const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'carwash-chromium-'));
    const child = spawn(CHROMIUM, chromiumFlags(userDataDir), {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'],
    });
    const browser = new Browser(child, userDataDir);
    child.stderr.on('data', (d) => { browser.stderr += d; });
    await browser.send('Browser.getVersion');
    return browser;
  }

  constructor(child, userDataDir) {
    this.child = child;
    this.userDataDir = userDataDir;
    this.stderr = '';
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    this.buffer = '';
    this.closed = false;
    child.stdio[4].on('data', (chunk) => this.receive(chunk));
    child.on('exit', () => {
      this.closed = true;
      for (const { reject } of this.waiting.values()) reject(new Error('chromium exited'));
      this.waiting.clear();
    });
  }

  receive(chunk) {
    this.buffer += chunk.toString('utf8');
    let end;
    while ((end = this.buffer.indexOf('\0')) >= 0) {
      const message = JSON.parse(this.buffer.slice(0, end));
      this.buffer = this.buffer.slice(end + 1);
      if (message.id !== undefined) {
        const waiter = this.waiting.get(message.id);
        this.waiting.delete(message.id);
        if (!waiter) continue;
        if (message.error) waiter.reject(new Error(`${waiter.method}: ${message.error.message}`));
        else waiter.resolve(message.result);
      } else {
        for (const listener of this.listeners) listener(message);
      }
    }
  }

  send(method, params = {}, sessionId = undefined) {
    if (this.closed) return Promise.reject(new Error('chromium is not running'));
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    this.child.stdio[3].write(JSON.stringify(message) + '\0');
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject, method }));
  }

  on(listener) {
    this.listeners.push(listener);
  }

  // A new tab of width × height CSS pixels at `scale` device pixels each; with `window`, in a
  // window of its own, which stays shown (and so keeps its timers and frames at full speed)
  // beside the others.
  async newPage({ width = 1024, height = 768, scale = 1, touch = true, window = false } = {}) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank', newWindow: window });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, targetId, sessionId);
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    await page.send('Emulation.setDeviceMetricsOverride',
                    { width, height, deviceScaleFactor: scale, mobile: touch });
    if (touch) await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    return page;
  }

  async close() {
    if (!this.closed) {
      try {
        await Promise.race([this.send('Browser.close'), new Promise((r) => setTimeout(r, 3000))]);
      } catch (e) { /* gone already */ }
      if (!this.closed) this.child.kill('SIGKILL');
    }
    await new Promise((r) => (this.closed ? r() : this.child.once('exit', r)));
    // Chromium's helpers may still be writing into the profile for a moment after the browser
    // is gone; a profile left in /tmp is no reason to fail a run.
    try {
      fs.rmSync(this.userDataDir, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    } catch (e) {
      console.error(`could not remove ${this.userDataDir}: ${e.message}`);
    }
  }
}

class Page {
  constructor(browser, targetId, sessionId) {
    this.browser = browser;
    this.targetId = targetId;
    this.sessionId = sessionId;
    this.console = [];
    browser.on((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === 'Runtime.consoleAPICalled') {
        this.console.push(`${m.params.type}: ` + m.params.args.map((a) => a.value ?? a.description ?? '').join(' '));
      } else if (m.method === 'Runtime.exceptionThrown') {
        this.console.push('exception: ' + (m.params.exceptionDetails.exception?.description ?? m.params.exceptionDetails.text));
      }
    });
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  async goto(url) {
    await this.send('Page.navigate', { url });
  }

  async reload() {
    await this.send('Page.reload', { ignoreCache: true });
  }

  // The value of a JavaScript expression in the page.
  async eval(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.text} ${r.exceptionDetails.exception?.description ?? ''}`);
    return r.result.value;
  }

  // Waits until `expression` is truthy in the page; fails after `seconds`.
  async waitFor(expression, seconds = 30, what = expression) {
    const deadline = Date.now() + seconds * 1000;
    for (;;) {
      let value;
      try {
        value = await this.eval(expression);
      } catch (e) { /* the page is still loading */ }
      if (value) return value;
      if (Date.now() > deadline) {
        throw new Error(`timed out after ${seconds} s waiting for ${what}\n  page console:\n    ` +
                        this.console.slice(-20).join('\n    '));
      }
      await sleep(50);
    }
  }

  // The frames the game has stepped so far (window.carwash.frame).
  frame() {
    return this.eval('window.carwash ? window.carwash.frame : -1');
  }

  // Waits until the game has stepped to `frame` or beyond.
  async waitForFrame(frame, seconds = 60) {
    await this.waitFor(`window.carwash && window.carwash.frame >= ${frame}`, seconds, `frame ${frame}`);
  }

  // Touch points are CSS pixels of the page, top-left origin.
  touch(type, points) {
    return this.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: points.map(([x, y], i) => ({ x, y, id: i + 1, radiusX: 4, radiusY: 4, force: 1 })),
    });
  }

  async screenshot() {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    return Buffer.from(data, 'base64');
  }

  async close() {
    await this.browser.send('Target.closeTarget', { targetId: this.targetId });
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

module.exports = { Browser, sleep };

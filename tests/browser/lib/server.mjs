// A private copy of the site served by nginx as scripts/test_browser.sh serves the shared one,
// for tests that stop the server (offline play) or change what it serves (a new build).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
const builtSite = path.join(root, 'build/web/site');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function answers(url) {
  try {
    await fetch(url, { signal: AbortSignal.timeout(1000) });
    return true;
  } catch {
    return false;
  }
}

export class SiteServer {
  // Copies the built site into a temporary folder; start() serves it.
  static async create() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'insect-site-'));
    fs.cpSync(builtSite, path.join(dir, 'site'), { recursive: true });
    return new SiteServer(dir, await freePort());
  }

  constructor(dir, port) {
    this.dir = dir;
    this.site = path.join(dir, 'site');
    this.port = port;
    this.url = `http://127.0.0.1:${port}/`;
    this.process = null;
  }

  // Rewrites a file of the site (and drops its .gz and .br, which would be stale).
  edit(name, change) {
    const file = path.join(this.site, name);
    fs.writeFileSync(file, change(fs.readFileSync(file, 'utf8')));
    fs.rmSync(file + '.gz', { force: true });
    fs.rmSync(file + '.br', { force: true });
  }

  async start() {
    const log = fs.openSync(path.join(this.dir, 'server.log'), 'a');
    this.process = spawn(path.join(root, 'scripts/serve_web.sh'),
      [this.site, String(this.port), path.join(this.dir, 'nginx')], { stdio: ['ignore', log, log] });
    const exited = new Promise((resolve) => this.process.once('exit', resolve));
    for (let i = 0; i < 100; i++) {
      if (await answers(this.url)) return;
      if (this.process.exitCode !== null) break;
      await Promise.race([sleep(50), exited]);
    }
    throw new Error('nginx did not start: ' + fs.readFileSync(path.join(this.dir, 'server.log'), 'utf8'));
  }

  // Stops nginx and waits until the port answers no more: the network is off for the page.
  async stop() {
    if (!this.process) return;
    const exited = new Promise((resolve) => this.process.once('exit', resolve));
    if (this.process.exitCode === null) this.process.kill('SIGTERM');
    await exited;
    this.process = null;
    while (await answers(this.url)) await sleep(50);
  }

  async close() {
    await this.stop();
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

// Serves the page of the browser build (make web) over HTTP:
//   node web/serve.mjs [--root build-web] [--host 127.0.0.1] [--port 8080]
// Only the page's own files are served (the files directly in the root with the page's
// kinds of name, never a folder below it: the build's libraries and tools stay private),
// gzip-compressed for a client that takes it, revalidated on every load. --port 0 takes a
// free port; the address goes to stdout either way. Also imported by the browser test.
import { createReadStream, promises as fs } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};
const kCompressed = new Set(['.html', '.js', '.wasm', '.data', '.webmanifest']);

// One compressed copy per file, of its latest version, made when first asked for.
const gzipped = new Map();
async function gzipOf(file, stat) {
  const version = `${stat.mtimeMs}:${stat.size}`;
  let kept = gzipped.get(file);
  if (!kept || kept.version !== version) {
    kept = {
      version,
      body: fs.readFile(file).then((bytes) => new Promise((resolve, reject) =>
        zlib.gzip(bytes, { level: 6 }, (err, out) => (err ? reject(err) : resolve(out))))),
    };
    gzipped.set(file, kept);
  }
  return kept.body;
}

function fileOf(root, url) {
  let name;
  try {
    name = decodeURIComponent(new URL(url, 'http://page/').pathname);
  } catch {
    return null;
  }
  if (name === '/') name = '/index.html';
  name = name.slice(1);
  if (!/^[A-Za-z0-9][A-Za-z0-9._-]*$/.test(name) || !(path.extname(name) in kTypes)) return null;
  return path.join(root, name);
}

export function startServer({ root, host = '127.0.0.1', port = 8080 }) {
  const server = http.createServer(async (req, res) => {
    const file = fileOf(root, req.url);
    let stat = null;
    if (file && (req.method === 'GET' || req.method === 'HEAD')) {
      try {
        stat = await fs.stat(file);
      } catch {
        stat = null;
      }
    }
    if (!stat || !stat.isFile()) {
      res.writeHead(req.method === 'GET' || req.method === 'HEAD' ? 404 : 405, { 'Content-Type': 'text/plain' });
      res.end('Not Found');
      return;
    }
    const ext = path.extname(file);
    const etag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
    const headers = {
      'Content-Type': kTypes[ext],
      'Cache-Control': 'no-cache',
      ETag: etag,
      'X-Content-Type-Options': 'nosniff',
    };
    if (req.headers['if-none-match'] === etag) {
      res.writeHead(304, headers);
      res.end();
      return;
    }
    const gzip = kCompressed.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] || '');
    if (gzip) {
      let body;
      try {
        body = await gzipOf(file, stat);
      } catch {
        res.writeHead(500, { 'Content-Type': 'text/plain' });
        res.end('Cannot read the file');
        return;
      }
      res.writeHead(200, { ...headers, 'Content-Encoding': 'gzip', 'Content-Length': body.length, Vary: 'Accept-Encoding' });
      res.end(req.method === 'HEAD' ? undefined : body);
      return;
    }
    res.writeHead(200, { ...headers, 'Content-Length': stat.size });
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    createReadStream(file).on('error', () => res.destroy()).pipe(res);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve({ server, port: server.address().port }));
  });
}

function option(args, name, fallback) {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const args = process.argv.slice(2);
  const root = path.resolve(option(args, '--root', 'build-web'));
  const host = option(args, '--host', '127.0.0.1');
  const port = Number(option(args, '--port', '8080'));
  try {
    await fs.access(path.join(root, 'index.html'));
  } catch {
    console.error(`serve: ${root} holds no page (make web builds it)`);
    process.exit(1);
  }
  try {
    const { port: used } = await startServer({ root, host, port });
    const shown = host.includes(':') ? `[${host}]` : host;
    console.log(`Serving ${root} at http://${shown}:${used}/`);
  } catch (err) {
    console.error(`serve: cannot listen on ${host}:${port}: ${err.message}`);
    process.exit(1);
  }
}

#!/usr/bin/env node
// Serves a folder over HTTP on 127.0.0.1, for playing and testing the web build.
//
//   node tools/web/serve.mjs [FOLDER] [PORT]
//
// FOLDER defaults to build-web/site, PORT to 8080; PORT 0 takes any free port. Once listening it
// prints one line, the address (http://127.0.0.1:PORT/), which scripts and tests read.
// No dependencies beyond Node itself. Only GET and HEAD; paths that leave the folder are refused.
// A file with a precompressed copy beside it (FILE.br, FILE.gz, made by tools/web/release.mjs)
// is sent as that copy to a browser that accepts its encoding, Brotli first.
import { createServer } from 'node:http';
import { createReadStream } from 'node:fs';
import { stat, realpath } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// Types by extension; the browser compiles a .wasm while it streams only as application/wasm.
const MimeTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.webmanifest': 'application/manifest+json; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.ttf': 'font/ttf',
  '.opus': 'audio/ogg',
  '.wav': 'audio/wav',
  '.jpg': 'image/jpeg',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
  '.map': 'application/json; charset=utf-8',
};

// The page and the service worker are asked again every time, so a new build shows at once;
// everything else may be kept for an hour but is checked again afterwards.
function CacheControl(file) {
  const name = path.basename(file);
  if (name.endsWith('.html') || name === 'sw.js' || name.endsWith('.webmanifest')) {
    return 'no-cache';
  }
  return 'public, max-age=3600';
}

// The file a request's path names inside root, or null when it names something outside it.
// Refuses any ".." segment outright (encoded or not), NUL bytes and backslashes.
export function ResolveInside(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (decoded.includes('\0') || decoded.includes('\\')) return null;
  const segments = decoded.split('/');
  if (segments.includes('..')) return null;
  const file = path.normalize(path.join(root, ...segments));
  if (file !== root && !file.startsWith(root + path.sep)) return null;
  return file;
}

// The encodings a request accepts, from its Accept-Encoding ("gzip, deflate, br;q=1"): a name
// with q=0 is refused.
export function AcceptedEncodings(header) {
  const accepted = new Set();
  for (const part of String(header ?? '').split(',')) {
    const [name, ...parameters] = part.trim().toLowerCase().split(';');
    const q = parameters.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) accepted.add(name);
  }
  return accepted;
}

// The copy of `file` to send: { file, info, encoding } for FILE.br or FILE.gz when the request
// accepts it and it is there, else the file itself (encoding null).
async function Precompressed(file, info, acceptHeader) {
  const accepted = AcceptedEncodings(acceptHeader);
  for (const [encoding, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
    if (!accepted.has(encoding)) continue;
    const packed = await stat(file + suffix).catch(() => null);
    if (packed && packed.isFile()) return { file: file + suffix, info: packed, encoding };
  }
  return { file, info, encoding: null };
}

async function HasPrecompressed(file) {
  for (const suffix of ['.br', '.gz']) {
    if ((await stat(file + suffix).catch(() => null))?.isFile()) return true;
  }
  return false;
}

function Refuse(response, status, text) {
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8' });
  response.end(text + '\n');
}

export async function Serve(folder, port) {
  const root = await realpath(path.resolve(folder));
  const server = createServer(async (request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.setHeader('Allow', 'GET, HEAD');
      return Refuse(response, 405, 'only GET and HEAD');
    }
    const urlPath = new URL(request.url, 'http://localhost').pathname;
    let file = ResolveInside(root, urlPath);
    if (!file) return Refuse(response, 403, 'outside the served folder');
    try {
      let info = await stat(file);
      if (info.isDirectory()) {
        file = path.join(file, 'index.html');
        info = await stat(file);
      }
      // A link inside the folder may still point out of it.
      const real = await realpath(file);
      if (real !== root && !real.startsWith(root + path.sep)) {
        return Refuse(response, 403, 'outside the served folder');
      }
      if (!info.isFile()) return Refuse(response, 404, 'not found');
      const sent = await Precompressed(file, info, request.headers['accept-encoding']);
      // The validators let a browser (and the game's service worker) tell one build from the
      // next; each encoding has its own, as its bytes differ.
      const tag = sent.encoding ? `-${sent.encoding}` : '';
      const etag = `"${sent.info.size.toString(16)}-${Math.floor(sent.info.mtimeMs).toString(16)}${tag}"`;
      const headers = {
        'Content-Type': MimeTypes[path.extname(file).toLowerCase()] ?? 'application/octet-stream',
        'Cache-Control': CacheControl(file),
        'ETag': etag,
        'Last-Modified': sent.info.mtime.toUTCString(),
        'X-Content-Type-Options': 'nosniff',
      };
      // What is sent depends on Accept-Encoding: a cache between must not give one browser's
      // copy to another.
      if (sent.encoding || await HasPrecompressed(file)) headers['Vary'] = 'Accept-Encoding';
      if (sent.encoding) headers['Content-Encoding'] = sent.encoding;
      if (request.headers['if-none-match'] === etag) {
        response.writeHead(304, headers);
        return response.end();
      }
      response.writeHead(200, { ...headers, 'Content-Length': sent.info.size });
      if (request.method === 'HEAD') return response.end();
      createReadStream(sent.file).pipe(response);
    } catch {
      Refuse(response, 404, 'not found');
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', resolve);
  });
  return server;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  const folder = process.argv[2] ?? 'build-web/site';
  const port = Number(process.argv[3] ?? 8080);
  if (!Number.isInteger(port) || port < 0 || port > 65535) {
    console.error(`serve: the port must be a whole number from 0 to 65535, not "${process.argv[3]}"`);
    process.exit(2);
  }
  try {
    const server = await Serve(folder, port);
    console.log(`http://127.0.0.1:${server.address().port}/`);
  } catch (error) {
    console.error(`serve: cannot serve ${folder} on port ${port}: ${error.message}`);
    process.exit(1);
  }
}

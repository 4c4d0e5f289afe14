// The static server of the built site: the types a browser needs (a .wasm compiles while it
// streams only as application/wasm), validators for the service worker, and nothing outside
// the served folder, however the path is spelt.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';
import { MakeRelease } from '../../tools/web/release.mjs';
import { Serve } from '../../tools/web/serve.mjs';

let top, server, port;
before(async () => {
  top = mkdtempSync(path.join(tmpdir(), 'whirlix-serve-'));
  const site = path.join(top, 'site');
  mkdirSync(path.join(site, 'icons'), { recursive: true });
  for (const name of ['index.html', 'whirlix.js', 'whirlix.wasm', 'whirlix.data', 'manifest.webmanifest',
                      'sw.js', 'style.css', 'icons/whirlix-192.png']) {
    writeFileSync(path.join(site, name), `contents of ${name}`);
  }
  writeFileSync(path.join(top, 'secret.txt'), 'kept out of the site');
  symlinkSync(path.join(top, 'secret.txt'), path.join(site, 'link.txt'));
  server = await Serve(site, 0);
  port = server.address().port;
});
after(() => {
  server?.close();
  rmSync(top, { recursive: true, force: true });
});

// A raw request, so that the path reaches the server exactly as written here.
function Get(rawPath, headers = {}, method = 'GET') {
  return new Promise((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port, path: rawPath, method, headers }, (res) => {
      let body = '';
      res.on('data', (chunk) => { body += chunk; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body }));
    });
    req.on('error', reject);
    req.end();
  });
}

test('each file comes with its type and caching', async () => {
  const cases = [
    ['/', 'text/html; charset=utf-8', 'no-cache'],
    ['/whirlix.wasm', 'application/wasm', 'public, max-age=3600'],
    ['/whirlix.js', 'text/javascript; charset=utf-8', 'public, max-age=3600'],
    ['/whirlix.data', 'application/octet-stream', 'public, max-age=3600'],
    ['/manifest.webmanifest', 'application/manifest+json; charset=utf-8', 'no-cache'],
    ['/sw.js', 'text/javascript; charset=utf-8', 'no-cache'],
    ['/style.css', 'text/css; charset=utf-8', 'public, max-age=3600'],
    ['/icons/whirlix-192.png', 'image/png', 'public, max-age=3600'],
    ['/index.html?arg=--headless', 'text/html; charset=utf-8', 'no-cache'],
  ];
  for (const [file, type, caching] of cases) {
    const response = await Get(file);
    assert.equal(response.status, 200, file);
    assert.equal(response.headers['content-type'], type, file);
    assert.equal(response.headers['cache-control'], caching, file);
  }
});

test('paths that leave the folder are refused', async () => {
  const cases = ['/../secret.txt', '/%2e%2e/secret.txt', '/icons/..%2f..%2fsecret.txt', '/..%5csecret.txt',
                 '/icons/%2E%2E/%2E%2E/secret.txt', '/link.txt', '/%00', '/%zz'];
  for (const file of cases) {
    const response = await Get(file);
    assert.ok(response.status === 403 || response.status === 404, `${file}: ${response.status}`);
    assert.ok(!response.body.includes('kept out'), `${file} showed a file outside the folder`);
  }
});

test('a HEAD shows the validators, and a known ETag gets 304', async () => {
  const head = await Get('/whirlix.wasm', {}, 'HEAD');
  assert.equal(head.status, 200);
  assert.equal(head.body, '');
  assert.equal(head.headers['content-length'], String('contents of whirlix.wasm'.length));
  assert.ok(head.headers.etag && head.headers['last-modified']);
  const again = await Get('/whirlix.wasm', { 'If-None-Match': head.headers.etag });
  assert.equal(again.status, 304);
  assert.equal((await Get('/nothing.wasm')).status, 404);
  assert.equal((await Get('/whirlix.wasm', {}, 'POST')).status, 405);
});

test('precompressed copies go to a browser that accepts them, with the headers to match', async () => {
  const site = path.join(top, 'packed');
  mkdirSync(path.join(site, 'icons'), { recursive: true });
  const program = Buffer.from('(function whirlix() { return 42; });\n'.repeat(2000));
  writeFileSync(path.join(site, 'whirlix.js'), program);
  writeFileSync(path.join(site, 'icons/whirlix-192.png'), 'not worth compressing');
  const release = await MakeRelease(site);
  assert.ok(release.files['whirlix.js'].br < program.length / 10, 'the Brotli copy is made');
  assert.equal(release.files['whirlix.js'].size, program.length);
  assert.equal(release.files['icons/whirlix-192.png'].br, undefined, 'a PNG is sent as it is');
  const packedServer = await Serve(site, 0);
  const GetBytes = (file, accept) => new Promise((resolve, reject) => {
    const headers = accept === undefined ? {} : { 'Accept-Encoding': accept };
    const req = request({ host: '127.0.0.1', port: packedServer.address().port, path: file, headers }, (res) => {
      const chunks = [];
      res.on('data', (chunk) => chunks.push(chunk));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
  try {
    const cases = [
      { accept: 'gzip, deflate, br', encoding: 'br', unpack: brotliDecompressSync },
      { accept: 'gzip', encoding: 'gzip', unpack: gunzipSync },
      { accept: 'br;q=0, gzip;q=1', encoding: 'gzip', unpack: gunzipSync },
      { accept: 'identity', encoding: undefined, unpack: (b) => b },
      { accept: undefined, encoding: undefined, unpack: (b) => b },
    ];
    const etags = new Set();
    for (const { accept, encoding, unpack } of cases) {
      const response = await GetBytes('/whirlix.js', accept);
      assert.equal(response.status, 200, accept);
      assert.equal(response.headers['content-encoding'], encoding, `${accept}: the encoding`);
      assert.equal(response.headers.vary, 'Accept-Encoding', `${accept}: Vary`);
      assert.equal(response.headers['content-type'], 'text/javascript; charset=utf-8', `${accept}: the type`);
      assert.equal(Number(response.headers['content-length']), response.body.length, `${accept}: the length sent`);
      assert.ok(unpack(response.body).equals(program), `${accept}: the program's bytes`);
      etags.add(response.headers.etag);
    }
    assert.equal(etags.size, 3, 'each encoding has its own ETag');
    const icon = await GetBytes('/icons/whirlix-192.png', 'br, gzip');
    assert.equal(icon.headers['content-encoding'], undefined);
    assert.equal(icon.headers.vary, undefined);
    // The release names the files as they are, and its name changes with any of them.
    const first = release.release;
    writeFileSync(path.join(site, 'icons/whirlix-192.png'), 'another icon');
    const second = await MakeRelease(site);
    assert.notEqual(second.release, first);
    assert.equal(second.files['whirlix.js.br'], undefined, 'the compressed copies are not files of the release');
  } finally {
    packedServer.close();
  }
});

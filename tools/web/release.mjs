#!/usr/bin/env node
// Makes a built site ready to publish: precompresses what compresses and names the release.
//
//   node tools/web/release.mjs SITE
//
// - Beside each file that compresses (the program, its data, the page's text; not the PNGs or the
//   Opus, which are compressed already) it writes FILE.br (Brotli at its best, quality 11) and
//   FILE.gz (gzip -9), kept only when they save at least a twentieth. tools/web/serve.mjs sends
//   them to a browser that accepts them; any static host that serves precompressed files can.
// - It writes release.json: each file's size as the game reads it (uncompressed), its sizes as
//   sent, and its SHA-256; and the release's name, a hash of all of them. The page reads the sizes
//   for a true progress bar whatever the host compresses; the service worker knows a new release
//   by its name and checks every file it keeps against its hash.
// Run again on the same site, it first removes what it made before (a release made over an
// edited site names the new files).
// No dependencies beyond Node itself (its zlib has Brotli).
import { createHash } from 'node:crypto';
import { readdir, readFile, rm, stat, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

export const ReleaseFile = 'release.json';
// What is worth compressing, by extension: text, the wasm, the packed data, fonts, the WAV.
const Compressible = new Set(['.html', '.js', '.mjs', '.css', '.json', '.webmanifest', '.wasm',
                              '.data', '.ttf', '.wav', '.svg', '.txt', '.map']);
const Saving = 0.95;  // a compressed copy is kept only at most this share of the file's size

async function FilesUnder(root, folder = root) {
  const found = [];
  for (const entry of await readdir(folder, { withFileTypes: true })) {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) found.push(...await FilesUnder(root, full));
    else if (entry.isFile()) found.push(path.relative(root, full).split(path.sep).join('/'));
  }
  return found.sort();
}

function Compress(bytes) {
  return {
    br: brotliCompressSync(bytes, {
      params: {
        [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
        [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
      },
    }),
    gz: gzipSync(bytes, { level: 9 }),
  };
}

export async function MakeRelease(site) {
  const root = path.resolve(site);
  // What an earlier run made goes first.
  for (const file of await FilesUnder(root)) {
    if (file === ReleaseFile || file.endsWith('.br') || file.endsWith('.gz')) await rm(path.join(root, file));
  }
  const files = {};
  for (const file of await FilesUnder(root)) {
    const full = path.join(root, file);
    const bytes = await readFile(full);
    const entry = { size: bytes.length, sha256: createHash('sha256').update(bytes).digest('hex') };
    if (Compressible.has(path.extname(file).toLowerCase())) {
      for (const [encoding, packed] of Object.entries(Compress(bytes))) {
        if (packed.length > bytes.length * Saving) continue;
        await writeFile(`${full}.${encoding}`, packed);
        entry[encoding] = packed.length;
      }
    }
    files[file] = entry;
  }
  const name = createHash('sha256');
  for (const [file, entry] of Object.entries(files)) name.update(`${file} ${entry.sha256}\n`);
  const release = { release: name.digest('hex').slice(0, 16), files };
  await writeFile(path.join(root, ReleaseFile), JSON.stringify(release, null, 1) + '\n');
  return release;
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  const site = process.argv[2];
  if (!site || !(await stat(site).catch(() => null))?.isDirectory()) {
    console.error('usage: node tools/web/release.mjs SITE_FOLDER');
    process.exit(2);
  }
  const release = await MakeRelease(site);
  const sum = (key) => Object.values(release.files).reduce((n, f) => n + (f[key] ?? f.size), 0);
  const mb = (n) => (n / 1048576).toFixed(2);
  console.log(`release ${release.release}: ${Object.keys(release.files).length} files, ` +
              `${mb(sum('size'))} MB, ${mb(sum('br'))} MB as Brotli, ${mb(sum('gz'))} MB as gzip`);
}

// A copy of the built site served through a proxy that can cut a download part way, as a
// dropped connection does: the headers and half of the body arrive, then the connection closes.
// The copy can be edited and made a new release (tools/web/release.mjs), as a new build would.
import { cpSync, mkdtempSync } from 'node:fs';
import { createServer, request as HttpRequest } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { Serve } from '../../../tools/web/serve.mjs';
import { RemoveFolder } from './harness.mjs';

// `cut` holds the paths (e.g. '/whirlix.data') whose downloads are cut; `requests` counts the
// requests for each path.
export async function CuttingSite(site) {
  const folder = mkdtempSync(path.join(tmpdir(), 'whirlix-site-'));
  cpSync(site, folder, { recursive: true });
  const inner = await Serve(folder, 0);
  const innerPort = inner.address().port;
  const cut = new Set();
  const requests = new Map();
  const outer = createServer((request, response) => {
    const where = new URL(request.url, 'http://localhost').pathname;
    requests.set(where, (requests.get(where) ?? 0) + 1);
    const cutting = cut.has(where) && request.method === 'GET';
    const headers = { ...request.headers };
    // A cut download is one that sends bytes: no 304 from a validator the browser holds.
    if (cutting) {
      delete headers['if-none-match'];
      delete headers['if-modified-since'];
    }
    const upstream = HttpRequest({ host: '127.0.0.1', port: innerPort, path: request.url, method: request.method, headers },
      (answer) => {
        response.writeHead(answer.statusCode, answer.headers);
        if (!cutting) {
          answer.pipe(response);
          return;
        }
        const half = Math.floor(Number(answer.headers['content-length']) / 2);
        let sent = 0;
        answer.on('data', (chunk) => {
          if (sent >= half) return;
          const part = chunk.subarray(0, half - sent);
          sent += part.length;
          response.write(part);
          if (sent >= half) {
            answer.destroy();
            // Flushed, then the connection goes as a dropped one does.
            response.socket.end(() => response.socket.destroy());
          }
        });
      });
    upstream.on('error', () => response.destroy());
    request.pipe(upstream);
  });
  await new Promise((resolve) => outer.listen(0, '127.0.0.1', resolve));
  let open = true;
  return {
    folder,
    url: `http://127.0.0.1:${outer.address().port}/`,
    cut,
    requests,
    // The server gone, as with no connection; the copy stays until `remove`.
    close: async () => {
      if (!open) return;
      open = false;
      for (const server of [outer, inner]) {
        server.closeAllConnections();
        await new Promise((resolve) => server.close(resolve));
      }
    },
    remove: () => RemoveFolder(folder),
  };
}

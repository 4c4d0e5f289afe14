// A small PNG reader for comparing screenshots: 8-bit greyscale, grey+alpha, RGB, RGBA and
// palette images, not interlaced; the pixels come back as RGBA bytes, row after row.
import { inflateSync } from 'node:zlib';

const Signature = Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]);
const ChannelsOfType = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 };

function Paeth(a, b, c) {
  const p = a + b - c;
  const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes the per-row filters in place; returns the raw samples without the filter bytes.
function Unfilter(data, width, height, bytesPerPixel) {
  const stride = width * bytesPerPixel;
  const out = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = data[y * (stride + 1)];
    const row = data.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const at = y * stride;
    for (let x = 0; x < stride; x++) {
      const a = x >= bytesPerPixel ? out[at + x - bytesPerPixel] : 0;
      const b = y > 0 ? out[at - stride + x] : 0;
      const c = x >= bytesPerPixel && y > 0 ? out[at - stride + x - bytesPerPixel] : 0;
      let value = row[x];
      if (filter === 1) value += a;
      else if (filter === 2) value += b;
      else if (filter === 3) value += (a + b) >> 1;
      else if (filter === 4) value += Paeth(a, b, c);
      else if (filter !== 0) throw new Error(`png: row ${y} has unknown filter ${filter}`);
      out[at + x] = value & 255;
    }
  }
  return out;
}

export function DecodePng(buffer) {
  if (!buffer.subarray(0, 8).equals(Signature)) throw new Error('png: not a PNG file');
  let width = 0, height = 0, type = 0, palette = null, transparency = null;
  const idat = [];
  for (let at = 8; at < buffer.length; ) {
    const length = buffer.readUInt32BE(at);
    const kind = buffer.toString('latin1', at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      type = body[9];
      if (body[8] !== 8) throw new Error(`png: bit depth ${body[8]} is not supported`);
      if (body[12] !== 0) throw new Error('png: interlaced images are not supported');
      if (!(type in ChannelsOfType)) throw new Error(`png: colour type ${type} is unknown`);
    } else if (kind === 'PLTE') palette = body;
    else if (kind === 'tRNS') transparency = body;
    else if (kind === 'IDAT') idat.push(body);
    else if (kind === 'IEND') break;
    at += 12 + length;
  }
  const channels = ChannelsOfType[type];
  const samples = Unfilter(inflateSync(Buffer.concat(idat)), width, height, channels);
  const rgba = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    const s = i * channels, d = i * 4;
    if (type === 0 || type === 4) {
      rgba[d] = rgba[d + 1] = rgba[d + 2] = samples[s];
      rgba[d + 3] = type === 4 ? samples[s + 1] : 255;
    } else if (type === 3) {
      const index = samples[s];
      palette.copy(rgba, d, index * 3, index * 3 + 3);
      rgba[d + 3] = transparency && index < transparency.length ? transparency[index] : 255;
    } else {
      rgba[d] = samples[s];
      rgba[d + 1] = samples[s + 1];
      rgba[d + 2] = samples[s + 2];
      rgba[d + 3] = type === 6 ? samples[s + 3] : 255;
    }
  }
  return { width, height, rgba };
}

// Mean of each of R, G, B (0..255), and a coarse histogram: each channel cut into `bins`
// equal ranges, as fractions of the pixels, so pictures of any size compare.
export function ColourStatistics({ width, height, rgba }, bins = 8) {
  const count = width * height;
  const mean = [0, 0, 0];
  const histogram = [0, 1, 2].map(() => new Array(bins).fill(0));
  for (let i = 0; i < count; i++) {
    for (let c = 0; c < 3; c++) {
      const value = rgba[i * 4 + c];
      mean[c] += value;
      histogram[c][Math.min(bins - 1, Math.floor((value * bins) / 256))]++;
    }
  }
  return {
    mean: mean.map((sum) => sum / count),
    histogram: histogram.map((channel) => channel.map((n) => n / count)),
  };
}

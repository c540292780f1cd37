// DocProtect: the password hash of a Word form lock (w:documentProtection, the
// ECMA-376 method Word writes from 2010 on): salt + UTF-16LE password, digested, then
// re-digested once per spin with the spin number appended. The digests are computed
// here in plain JS and the spins run in slices between which the page stays live, so a
// lock of 5,000,000 spins is checked without freezing the window. No password is ever
// kept: a lock keeps only the list that `make` returns.
(function (root) {
  'use strict';

  const Text = root.PageText || require('./text.js');

  const DEFAULT_ALGORITHM = 'SHA-512';
  const DEFAULT_SPINS = 100000;
  const MAX_SPINS = 5000000;
  const NO_CRYPTO = 'This window cannot check passwords.';
  const SLICE_MS = 12;

  // ---- digests (FIPS 180-4) ------------------------------------------------------

  function rotl(x, n) { return (x << n) | (x >>> (32 - n)); }
  function rotr(x, n) { return (x >>> n) | (x << (32 - n)); }

  // Pads a message into big-endian 32-bit words for a 64-byte (or 128-byte) block.
  function padWords(bytes, blockBytes) {
    const n = bytes.length;
    const total = Math.ceil((n + 1 + (blockBytes === 128 ? 16 : 8)) / blockBytes) * blockBytes;
    const words = new Int32Array(total >> 2);
    let i = 0;
    for (; i + 3 < n; i += 4) {
      words[i >> 2] = (bytes[i] << 24) | (bytes[i + 1] << 16) | (bytes[i + 2] << 8) | bytes[i + 3];
    }
    for (; i < n; i++) words[i >> 2] |= bytes[i] << (24 - 8 * (i & 3));
    words[n >> 2] |= 0x80 << (24 - 8 * (n & 3));
    const bits = n * 8; // fits in 53 bits
    words[words.length - 2] = Math.floor(bits / 4294967296) | 0;
    words[words.length - 1] = bits >>> 0;
    return words;
  }

  function wordsToBytes(words, count) {
    const out = new Uint8Array(count * 4);
    for (let i = 0; i < count; i++) {
      out[i * 4] = words[i] >>> 24;
      out[i * 4 + 1] = (words[i] >>> 16) & 255;
      out[i * 4 + 2] = (words[i] >>> 8) & 255;
      out[i * 4 + 3] = words[i] & 255;
    }
    return out;
  }

  const W80 = new Int32Array(80), W64 = new Int32Array(64), WH = new Int32Array(80), WL = new Int32Array(80);

  function sha1(bytes) {
    const w = padWords(bytes, 64);
    let h0 = 0x67452301, h1 = 0xefcdab89 | 0, h2 = 0x98badcfe | 0, h3 = 0x10325476, h4 = 0xc3d2e1f0 | 0;
    const W = W80;
    for (let off = 0; off < w.length; off += 16) {
      let t;
      for (t = 0; t < 16; t++) W[t] = w[off + t];
      for (t = 16; t < 80; t++) W[t] = rotl(W[t - 3] ^ W[t - 8] ^ W[t - 14] ^ W[t - 16], 1);
      let a = h0, b = h1, c = h2, d = h3, e = h4;
      for (t = 0; t < 80; t++) {
        let f, k;
        if (t < 20) { f = (b & c) | (~b & d); k = 0x5a827999; }
        else if (t < 40) { f = b ^ c ^ d; k = 0x6ed9eba1; }
        else if (t < 60) { f = (b & c) | (b & d) | (c & d); k = 0x8f1bbcdc | 0; }
        else { f = b ^ c ^ d; k = 0xca62c1d6 | 0; }
        const tmp = (rotl(a, 5) + f + e + k + W[t]) | 0;
        e = d; d = c; c = rotl(b, 30); b = a; a = tmp;
      }
      h0 = (h0 + a) | 0; h1 = (h1 + b) | 0; h2 = (h2 + c) | 0; h3 = (h3 + d) | 0; h4 = (h4 + e) | 0;
    }
    return wordsToBytes([h0, h1, h2, h3, h4], 5);
  }

  const K256 = new Int32Array([
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
  ]);

  function sha256(bytes) {
    const w = padWords(bytes, 64);
    const H = new Int32Array([0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
      0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19]);
    const W = W64;
    for (let off = 0; off < w.length; off += 16) {
      let t;
      for (t = 0; t < 16; t++) W[t] = w[off + t];
      for (t = 16; t < 64; t++) {
        const s0 = rotr(W[t - 15], 7) ^ rotr(W[t - 15], 18) ^ (W[t - 15] >>> 3);
        const s1 = rotr(W[t - 2], 17) ^ rotr(W[t - 2], 19) ^ (W[t - 2] >>> 10);
        W[t] = (W[t - 16] + s0 + W[t - 7] + s1) | 0;
      }
      let a = H[0], b = H[1], c = H[2], d = H[3], e = H[4], f = H[5], g = H[6], h = H[7];
      for (t = 0; t < 64; t++) {
        const S1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        const ch = (e & f) ^ (~e & g);
        const t1 = (h + S1 + ch + K256[t] + W[t]) | 0;
        const S0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        const maj = (a & b) ^ (a & c) ^ (b & c);
        const t2 = (S0 + maj) | 0;
        h = g; g = f; f = e; e = (d + t1) | 0; d = c; c = b; b = a; a = (t1 + t2) | 0;
      }
      H[0] += a; H[1] += b; H[2] += c; H[3] += d; H[4] += e; H[5] += f; H[6] += g; H[7] += h;
    }
    return wordsToBytes(H, 8);
  }

  // SHA-512 round constants as hi/lo 32-bit pairs.
  const K512 = (function () {
    const hex = [
      '428a2f98d728ae22', '7137449123ef65cd', 'b5c0fbcfec4d3b2f', 'e9b5dba58189dbbc', '3956c25bf348b538',
      '59f111f1b605d019', '923f82a4af194f9b', 'ab1c5ed5da6d8118', 'd807aa98a3030242', '12835b0145706fbe',
      '243185be4ee4b28c', '550c7dc3d5ffb4e2', '72be5d74f27b896f', '80deb1fe3b1696b1', '9bdc06a725c71235',
      'c19bf174cf692694', 'e49b69c19ef14ad2', 'efbe4786384f25e3', '0fc19dc68b8cd5b5', '240ca1cc77ac9c65',
      '2de92c6f592b0275', '4a7484aa6ea6e483', '5cb0a9dcbd41fbd4', '76f988da831153b5', '983e5152ee66dfab',
      'a831c66d2db43210', 'b00327c898fb213f', 'bf597fc7beef0ee4', 'c6e00bf33da88fc2', 'd5a79147930aa725',
      '06ca6351e003826f', '142929670a0e6e70', '27b70a8546d22ffc', '2e1b21385c26c926', '4d2c6dfc5ac42aed',
      '53380d139d95b3df', '650a73548baf63de', '766a0abb3c77b2a8', '81c2c92e47edaee6', '92722c851482353b',
      'a2bfe8a14cf10364', 'a81a664bbc423001', 'c24b8b70d0f89791', 'c76c51a30654be30', 'd192e819d6ef5218',
      'd69906245565a910', 'f40e35855771202a', '106aa07032bbd1b8', '19a4c116b8d2d0c8', '1e376c085141ab53',
      '2748774cdf8eeb99', '34b0bcb5e19b48a8', '391c0cb3c5c95a63', '4ed8aa4ae3418acb', '5b9cca4f7763e373',
      '682e6ff3d6b2b8a3', '748f82ee5defb2fc', '78a5636f43172f60', '84c87814a1f0ab72', '8cc702081a6439ec',
      '90befffa23631e28', 'a4506cebde82bde9', 'bef9a3f7b2c67915', 'c67178f2e372532b', 'ca273eceea26619c',
      'd186b8c721c0c207', 'eada7dd6cde0eb1e', 'f57d4f7fee6ed178', '06f067aa72176fba', '0a637dc5a2c898a6',
      '113f9804bef90dae', '1b710b35131c471b', '28db77f523047d84', '32caab7b40c72493', '3c9ebe0a15c9bebc',
      '431d67c49c100d4c', '4cc5d4becb3e42b6', '597f299cfc657e2a', '5fcb6fab3ad6faec', '6c44198c4a475817',
    ];
    const k = new Int32Array(160);
    hex.forEach((h, i) => {
      k[i * 2] = parseInt(h.slice(0, 8), 16) | 0;
      k[i * 2 + 1] = parseInt(h.slice(8), 16) | 0;
    });
    return k;
  })();

  const IV512 = [0x6a09e667, 0xf3bcc908, 0xbb67ae85, 0x84caa73b, 0x3c6ef372, 0xfe94f82b, 0xa54ff53a, 0x5f1d36f1,
    0x510e527f, 0xade682d1, 0x9b05688c, 0x2b3e6c1f, 0x1f83d9ab, 0xfb41bd6b, 0x5be0cd19, 0x137e2179];
  const IV384 = [0xcbbb9d5d, 0xc1059ed8, 0x629a292a, 0x367cd507, 0x9159015a, 0x3070dd17, 0x152fecd8, 0xf70e5939,
    0x67332667, 0xffc00b31, 0x8eb44a87, 0x68581511, 0xdb0c2e0d, 0x64f98fa7, 0x47b5481d, 0xbefa4fa4];

  function sha512core(bytes, iv, outWords) {
    const w = padWords(bytes, 128);
    const H = new Int32Array(iv);
    const Wh = WH, Wl = WL;
    for (let off = 0; off < w.length; off += 32) {
      let t;
      for (t = 0; t < 16; t++) { Wh[t] = w[off + 2 * t]; Wl[t] = w[off + 2 * t + 1]; }
      for (t = 16; t < 80; t++) {
        // sigma0 of W[t-15]: rotr1 ^ rotr8 ^ shr7
        let xh = Wh[t - 15], xl = Wl[t - 15];
        const s0h = ((xh >>> 1) | (xl << 31)) ^ ((xh >>> 8) | (xl << 24)) ^ (xh >>> 7);
        const s0l = ((xl >>> 1) | (xh << 31)) ^ ((xl >>> 8) | (xh << 24)) ^ ((xl >>> 7) | (xh << 25));
        // sigma1 of W[t-2]: rotr19 ^ rotr61 ^ shr6
        xh = Wh[t - 2]; xl = Wl[t - 2];
        const s1h = ((xh >>> 19) | (xl << 13)) ^ ((xl >>> 29) | (xh << 3)) ^ (xh >>> 6);
        const s1l = ((xl >>> 19) | (xh << 13)) ^ ((xh >>> 29) | (xl << 3)) ^ ((xl >>> 6) | (xh << 26));
        const lo = (Wl[t - 16] >>> 0) + (s0l >>> 0) + (Wl[t - 7] >>> 0) + (s1l >>> 0);
        const hi = Wh[t - 16] + s0h + Wh[t - 7] + s1h + (lo / 4294967296 | 0);
        Wh[t] = hi | 0; Wl[t] = lo | 0;
      }
      let ah = H[0], al = H[1], bh = H[2], bl = H[3], ch = H[4], cl = H[5], dh = H[6], dl = H[7];
      let eh = H[8], el = H[9], fh = H[10], fl = H[11], gh = H[12], gl = H[13], hh = H[14], hl = H[15];
      for (t = 0; t < 80; t++) {
        // Sigma1(e): rotr14 ^ rotr18 ^ rotr41
        const S1h = ((eh >>> 14) | (el << 18)) ^ ((eh >>> 18) | (el << 14)) ^ ((el >>> 9) | (eh << 23));
        const S1l = ((el >>> 14) | (eh << 18)) ^ ((el >>> 18) | (eh << 14)) ^ ((eh >>> 9) | (el << 23));
        const chh = (eh & fh) ^ (~eh & gh), chl = (el & fl) ^ (~el & gl);
        let t1l = (hl >>> 0) + (S1l >>> 0) + (chl >>> 0) + (K512[2 * t + 1] >>> 0) + (Wl[t] >>> 0);
        let t1h = hh + S1h + chh + K512[2 * t] + Wh[t] + (t1l / 4294967296 | 0);
        t1h |= 0; t1l |= 0;
        // Sigma0(a): rotr28 ^ rotr34 ^ rotr39
        const S0h = ((ah >>> 28) | (al << 4)) ^ ((al >>> 2) | (ah << 30)) ^ ((al >>> 7) | (ah << 25));
        const S0l = ((al >>> 28) | (ah << 4)) ^ ((ah >>> 2) | (al << 30)) ^ ((ah >>> 7) | (al << 25));
        const mh = (ah & bh) ^ (ah & ch) ^ (bh & ch), ml = (al & bl) ^ (al & cl) ^ (bl & cl);
        let t2l = (S0l >>> 0) + (ml >>> 0);
        const t2h = (S0h + mh + (t2l / 4294967296 | 0)) | 0;
        t2l |= 0;
        hh = gh; hl = gl; gh = fh; gl = fl; fh = eh; fl = el;
        const elo = (dl >>> 0) + (t1l >>> 0);
        eh = (dh + t1h + (elo / 4294967296 | 0)) | 0; el = elo | 0;
        dh = ch; dl = cl; ch = bh; cl = bl; bh = ah; bl = al;
        const alo = (t1l >>> 0) + (t2l >>> 0);
        ah = (t1h + t2h + (alo / 4294967296 | 0)) | 0; al = alo | 0;
      }
      const vals = [ah, al, bh, bl, ch, cl, dh, dl, eh, el, fh, fl, gh, gl, hh, hl];
      for (let i = 0; i < 16; i += 2) {
        const sl = (H[i + 1] >>> 0) + (vals[i + 1] >>> 0);
        H[i] = (H[i] + vals[i] + (sl / 4294967296 | 0)) | 0;
        H[i + 1] = sl | 0;
      }
    }
    return wordsToBytes(H, outWords);
  }

  const DIGESTS = {
    'SHA-1': sha1,
    'SHA-256': sha256,
    'SHA-384': function (b) { return sha512core(b, IV384, 12); },
    'SHA-512': function (b) { return sha512core(b, IV512, 16); },
  };

  // ---- the lock's hash --------------------------------------------------------------

  function utf16le(text) {
    const s = String(text || '');
    const out = new Uint8Array(s.length * 2);
    for (let i = 0; i < s.length; i++) {
      const u = s.charCodeAt(i); // surrogate pairs come through as their two units
      out[i * 2] = u & 255;
      out[i * 2 + 1] = u >>> 8;
    }
    return out;
  }

  function validSpins(n) {
    return typeof n === 'number' && Number.isInteger(n) && n >= 0 && n <= MAX_SPINS;
  }

  // Yields to the page between slices of spins.
  const yieldNow = (function () {
    if (typeof MessageChannel === 'function' && typeof window !== 'undefined') {
      return function () {
        return new Promise((resolve) => {
          const ch = new MessageChannel();
          ch.port1.onmessage = function () { ch.port1.close(); resolve(); };
          ch.port2.postMessage(0);
        });
      };
    }
    return function () { return new Promise((resolve) => { setTimeout(resolve, 0); }); };
  })();

  function now() {
    return (typeof performance !== 'undefined' && performance.now) ? performance.now() : Date.now();
  }

  async function hash(password, salt, algorithm, spins) {
    const digest = DIGESTS[algorithm];
    if (!digest || !validSpins(spins)) throw new Error('unsupported');
    const pw = utf16le(password);
    const saltBytes = salt instanceof Uint8Array ? salt : new Uint8Array(salt || []);
    const first = new Uint8Array(saltBytes.length + pw.length);
    first.set(saltBytes);
    first.set(pw, saltBytes.length);
    let H = digest(first);
    const buf = new Uint8Array(H.length + 4);
    let sliceStart = now();
    for (let i = 0; i < spins; i++) {
      buf.set(H);
      buf[H.length] = i & 255;
      buf[H.length + 1] = (i >>> 8) & 255;
      buf[H.length + 2] = (i >>> 16) & 255;
      buf[H.length + 3] = (i >>> 24) & 255;
      H = digest(buf);
      if ((i & 1023) === 1023 && now() - sliceStart > SLICE_MS) {
        await yieldNow();
        sliceStart = now();
      }
    }
    return Text.fromBytes(H);
  }

  function keptValue(protection, name) {
    const kept = protection && Array.isArray(protection.kept) ? protection.kept : [];
    for (let i = 0; i < kept.length; i++) {
      if (Array.isArray(kept[i]) && kept[i][0] === name) return String(kept[i][1] ?? '');
    }
    return '';
  }

  // The spin count as read from the lock: 0 when missing or empty, NaN when not a
  // plain whole number.
  function spinsOf(protection) {
    const raw = keptValue(protection, 'w:spinCount').trim();
    if (raw === '') return 0;
    if (!/^\d+$/.test(raw)) return NaN;
    return Number(raw);
  }

  function hasPassword(protection) {
    return keptValue(protection, 'w:hashValue') !== '' || keptValue(protection, 'w:hash') !== '';
  }

  function canCheck(protection) {
    if (!hasPassword(protection)) return true;
    return keptValue(protection, 'w:hashValue') !== '' &&
      keptValue(protection, 'w:saltValue') !== '' &&
      !!DIGESTS[keptValue(protection, 'w:algorithmName')] &&
      validSpins(spinsOf(protection));
  }

  async function check(protection, password) {
    if (!hasPassword(protection)) return 'none';
    const expected = keptValue(protection, 'w:hashValue');
    const saltText = keptValue(protection, 'w:saltValue');
    const algorithm = keptValue(protection, 'w:algorithmName');
    if (!expected || !saltText || !DIGESTS[algorithm]) return 'unsupported';
    const spins = spinsOf(protection);
    if (!validSpins(spins)) return 'unsupported';
    try {
      const salt = Text.toBytes(saltText);
      const got = await hash(password ?? '', salt, algorithm, spins);
      return got === expected ? 'ok' : 'wrong';
    } catch {
      return 'unsupported';
    }
  }

  function randomBytes(n) {
    const c = (typeof root.crypto !== 'undefined' && root.crypto) ||
      (typeof globalThis !== 'undefined' && globalThis.crypto);
    if (!c || typeof c.getRandomValues !== 'function') throw new Error(NO_CRYPTO);
    const out = new Uint8Array(n);
    c.getRandomValues(out);
    return out;
  }

  async function make(password, options) {
    if (!password) return [];
    const spins = options && Number.isInteger(options.spins) ? options.spins : DEFAULT_SPINS;
    if (!validSpins(spins)) throw new Error('unsupported');
    const salt = randomBytes(16);
    const value = await hash(password, salt, DEFAULT_ALGORITHM, spins);
    return [
      ['w:algorithmName', DEFAULT_ALGORITHM],
      ['w:hashValue', value],
      ['w:saltValue', Text.fromBytes(salt)],
      ['w:spinCount', String(spins)],
    ];
  }

  const DocProtect = {
    hash: hash,
    hasPassword: hasPassword,
    canCheck: canCheck,
    check: check,
    make: make,
    digest: function (algorithm, bytes) { return DIGESTS[algorithm](bytes); },
    DEFAULT_ALGORITHM: DEFAULT_ALGORITHM,
    DEFAULT_SPINS: DEFAULT_SPINS,
    MAX_SPINS: MAX_SPINS,
  };

  root.DocProtect = DocProtect;
  if (typeof module !== 'undefined' && module.exports) module.exports = DocProtect;
})(typeof window !== 'undefined' ? window : globalThis);

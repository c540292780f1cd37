/* DocIO: the page's gateway to files.
 *
 * Everything the editor does with a file passes here: native commands (`invoke`),
 * opening a package into a loaded document with its pictures as data URLs, saving
 * a document as a package with its pictures as assets named by their digests, new
 * blank documents, imports of HTML, Markdown and text, and opening a part by URL.
 * The native side does the archive work; this module decides what goes into it.
 */
(function (root) {
  'use strict';

  const Text = root.PageText || require('./text.js');

  const MIME = 'application/vnd.vazovoduzed.page';
  const PART = 'content/document.html';
  const COMMENTS_PART = 'data/comments.json';
  const CHANGES_PART = 'data/changes.json';
  // The Word parts a document keeps (DocxParts): their index part and folder.
  const DOCX_INDEX = 'docx-parts/index.json';
  const DOCX_FOLDER = 'docx-parts/';
  const FORMAT_ID = 'vazovoduzed/page';
  const FORMAT_VERSION = '1.2.0';
  const TOO_LARGE = 'too large: ';
  const NO_SHELL = 'Files need the desktop app; this is a browser.';
  const MiB = 1024 * 1024;
  const DEFAULT_LIMITS = Object.freeze({ open: 512 * MiB, part: 1024 * MiB, package: 8 * 1024 * MiB });
  const limits = { open: DEFAULT_LIMITS.open, part: DEFAULT_LIMITS.part, package: DEFAULT_LIMITS.package };

  const FURNITURE_ROLES = [
    ['header', 'content/header.html'], ['footer', 'content/footer.html'],
    ['headerFirst', 'content/header-first.html'], ['footerFirst', 'content/footer-first.html'],
    ['headerEven', 'content/header-even.html'], ['footerEven', 'content/footer-even.html'],
    ['background', 'content/background.html'], ['backgroundFirst', 'content/background-first.html'],
    ['backgroundEven', 'content/background-even.html']
  ].map((r) => { return { role: r[0], path: r[1] }; });
  const ROLE_PATH = {};
  FURNITURE_ROLES.forEach((r) => { ROLE_PATH[r.role] = r.path; });

  const EXTENSIONS = {
    'image/png': 'png', 'image/jpeg': 'jpg', 'image/gif': 'gif', 'image/webp': 'webp', 'image/svg+xml': 'svg',
    'font/woff2': 'woff2', 'application/font-woff2': 'woff2', 'font/woff': 'woff', 'application/font-woff': 'woff',
    'font/ttf': 'ttf', 'application/x-font-ttf': 'ttf', 'font/otf': 'otf', 'application/x-font-otf': 'otf',
    'font/collection': 'ttc'
  };

  const SAFE_SECTION_ID = /^[A-Za-z0-9_-]+$/;

  function PD() {
    return root.PageDoc || require('./page-doc.js');
  }

  function own(o, k) { return Object.prototype.hasOwnProperty.call(o, k); }
  function isObject(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }
  function copy(o) { const out = {}; if (isObject(o)) Object.keys(o).forEach((k) => { out[k] = o[k]; }); return out; }

  // ---- native commands -----------------------------------------------------------------

  function shell() {
    return typeof window !== 'undefined' && window.__ORVEL__ && typeof window.__ORVEL__.invoke === 'function' ? window.__ORVEL__ : null;
  }

  function invoke(cmd, args) {
    const s = shell();
    if (s) return s.invoke(cmd, args || {});
    switch (cmd) {
      case 'now_iso': return Promise.resolve(new Date().toISOString());
      case 'launch_document': case 'launch_refusal': case 'convert_job': case 'convert_finish_pdf': case 'convert_done':
        return Promise.resolve(null);
      case 'pick_files': return Promise.resolve([]);
      case 'pick_file': case 'pick_save': case 'read_recovery': return Promise.resolve(null);
      case 'write_recovery': case 'clear_recovery': return Promise.resolve('');
      case 'read_as_data_url': case 'read_text_file': case 'write_text_file': case 'export_html':
      case 'open_document': case 'save_document':
        return Promise.reject(NO_SHELL);
      default: return Promise.reject('Unknown command ' + cmd);
    }
  }

  // ---- the manifest --------------------------------------------------------------------------

  function defaultManifest(title, time) {
    const m = {
      format: FORMAT_ID,
      version: FORMAT_VERSION,
      title: title || 'Untitled document',
      author: {},
      created: time ?? '',
      modified: time ?? '',
      tags: [],
      fontEmbedding: { embedSelected: true },
      page: { size: 'A4', orientation: 'portrait', margins: [25, 25, 25, 25] },
      furniture: { pageNumbers: true, numberFrom: 1, differentFirstPage: false, differentOddEven: false, printBackgrounds: false, parts: {} },
      parts: [{ file: PART, role: 'flow' }]
    };
    return m;
  }

  // The refusal of a package of another format, as one sentence naming the file
  // (`name`, or "This file" when the reply named none).
  function formatRefusal(format, name) {
    return (name || 'This file') + ' is a ' + format + ' file, which Ruze cannot open: opening it here would show part of it' +
      ' as a document, and saving would write over the original.';
  }

  // Fills in what a stored manifest lacks; refuses one that states another format,
  // naming the file `name`.
  function readManifest(raw, damaged, name) {
    const stored = isObject(raw) ? raw : {};
    const title = typeof stored.title === 'string' && stored.title ? stored.title : 'Untitled document';
    const m = {
      format: FORMAT_ID, version: FORMAT_VERSION, title: title, author: {}, created: '', modified: '', tags: [],
      fontEmbedding: { embedSelected: true },
      page: { size: 'A4', orientation: 'portrait', margins: [25, 25, 25, 25] },
      furniture: { pageNumbers: true, numberFrom: 1, differentFirstPage: false, differentOddEven: false, printBackgrounds: false, parts: {} },
      parts: [{ file: PART, role: 'flow' }]
    };
    Object.keys(stored).forEach((k) => { m[k] = stored[k]; });
    const page = isObject(m.page) ? copy(m.page) : {};
    if (!own(page, 'size')) page.size = 'A4';
    if (!own(page, 'orientation')) page.orientation = 'portrait';
    if (!own(page, 'margins')) page.margins = [25, 25, 25, 25];
    m.page = page;
    const fe = isObject(m.fontEmbedding) ? copy(m.fontEmbedding) : {};
    if (typeof fe.embedSelected !== 'boolean') fe.embedSelected = true;
    m.fontEmbedding = fe;
    const fu = isObject(m.furniture) ? copy(m.furniture) : {};
    const fdef = { pageNumbers: true, numberFrom: 1, differentFirstPage: false, differentOddEven: false, printBackgrounds: false, parts: {} };
    Object.keys(fdef).forEach((k) => { if (!own(fu, k)) fu[k] = fdef[k]; });
    m.furniture = fu;
    m.damaged = damaged ? String(damaged) : null;
    if (typeof stored.format === 'string') {
      const f = stored.format.trim();
      if (f && f !== FORMAT_ID) throw new Error(formatRefusal(f, name));
    }
    return m;
  }

  function defaultFurniture(manifest) {
    const fu = manifest && isObject(manifest.furniture) ? manifest.furniture : {};
    if (fu.pageNumbers === false) return {};
    return { footer: PD().blankFurniture({ title: 'Footer', pageNumbers: true }) };
  }

  function furnitureFromText(header, footer, pageNumbers) {
    const out = {};
    if (typeof header === 'string' && header.trim()) {
      out.header = PD().blankFurniture({ title: 'Header', text: header.trim(), pageNumbers: false });
    }
    if ((typeof footer === 'string' && footer.trim()) || pageNumbers) {
      out.footer = PD().blankFurniture({ title: 'Footer', text: String(footer || '').trim(), pageNumbers: !!pageNumbers });
    }
    return out;
  }

  function furnitureFrom(manifest, parts, consumed) {
    const f = manifest && isObject(manifest.furniture) ? manifest.furniture : {};
    const declared = isObject(f.parts) ? f.parts : {};
    const out = {};
    FURNITURE_ROLES.forEach((r) => {
      const path = declared[r.role];
      if (typeof path === 'string' && typeof parts[path] === 'string' && parts[path] !== '') {
        out[r.role] = parts[path];
        if (consumed) consumed.add(path);
      }
    });
    const numbers = f.pageNumbers !== false;
    ['header', 'footer'].forEach((role) => {
      if (out[role]) return;
      if (typeof f[role] === 'string' && f[role].trim()) {
        out[role] = PD().blankFurniture({
          title: role === 'header' ? 'Header' : 'Footer',
          text: f[role],
          pageNumbers: role === 'footer' && numbers
        });
      }
    });
    if (!out.footer && numbers) out.footer = PD().blankFurniture({ title: 'Footer', text: '', pageNumbers: true });
    return out;
  }

  function sectionFurnitureFrom(manifest, parts, consumed) {
    const out = {};
    const sections = manifest && isObject(manifest.sections) ? manifest.sections : {};
    Object.keys(sections).forEach((id) => {
      const entry = sections[id];
      const fp = isObject(entry) && isObject(entry.furniture) && isObject(entry.furniture.parts) ? entry.furniture.parts : null;
      if (!fp) return;
      Object.keys(fp).forEach((role) => {
        const path = fp[role];
        if (!own(ROLE_PATH, role) || typeof path !== 'string' || typeof parts[path] !== 'string') return;
        (out[id] || (out[id] = {}))[role] = parts[path];
        if (consumed) consumed.add(path);
      });
    });
    return out;
  }

  // ---- assets ---------------------------------------------------------------------------------

  function mimeOf(dataUrl) {
    const head = dataUrl.slice(5, Math.min(dataUrl.length, 5 + 256));
    const end = head.search(/[;,]/);
    const type = end < 0 ? head : head.slice(0, end);
    return type || 'application/octet-stream';
  }

  function extensionOf(dataUrl) {
    const ext = EXTENSIONS[mimeOf(dataUrl)];
    return ext || 'bin';
  }

  // The bytes of a data address's Base64; text that is not Base64 is read
  // after its stray characters are dropped and the URL-safe letters mapped.
  function b64Bytes(text) {
    try {
      return Text.toBytes(text);
    } catch {
      let clean = text.replace(/[^A-Za-z0-9+/=_-]/g, '').replace(/-/g, '+').replace(/_/g, '/').replace(/=+$/, '');
      if (clean.length % 4 === 1) clean = clean.slice(0, -1);
      return Text.toBytes(clean);
    }
  }

  function percentBytes(text) {
    const enc = new TextEncoder();
    const chunks = [];
    let total = 0;
    let plain = '';
    function flush() { if (plain) { const b = enc.encode(plain); chunks.push(b); total += b.length; plain = ''; } }
    for (let i = 0; i < text.length; i++) {
      const c = text[i];
      if (c === '%' && /^[0-9a-fA-F]{2}$/.test(text.substr(i + 1, 2))) {
        flush();
        chunks.push(new Uint8Array([parseInt(text.substr(i + 1, 2), 16)]));
        total += 1;
        i += 2;
      } else {
        plain += c;
      }
    }
    flush();
    const out = new Uint8Array(total);
    let at = 0;
    chunks.forEach((b) => { out.set(b, at); at += b.length; });
    return out;
  }

  function bytesOf(dataUrl) {
    const comma = dataUrl.indexOf(',');
    const head = comma < 0 ? dataUrl : dataUrl.slice(0, comma);
    const body = comma < 0 ? '' : dataUrl.slice(comma + 1);
    return /;base64$/i.test(head) || /;base64;/i.test(head) ? b64Bytes(body) : percentBytes(body);
  }

  // An asset's data URL as the package takes it: in Base64. A picture can
  // come as percent-encoded text (the SVG preview of a Word file's metafile
  // does), which the package writer refuses.
  function base64Url(dataUrl) {
    if (dataUrl.indexOf(';base64,') >= 0) return dataUrl;
    return 'data:' + mimeOf(dataUrl) + ';base64,' + Text.fromBytes(bytesOf(dataUrl));
  }

  function hex(buf) {
    const b = new Uint8Array(buf);
    let s = '';
    for (let i = 0; i < b.length; i++) s += (b[i] < 16 ? '0' : '') + b[i].toString(16);
    return s;
  }

  function subtle() {
    const c = typeof crypto !== 'undefined' ? crypto : (typeof globalThis !== 'undefined' ? globalThis.crypto : null);
    return c && c.subtle ? c.subtle : null;
  }

  // Names already worked out, by data URL, so that no picture is digested twice while
  // the page is open (saves and recovery copies share it). Bounded by the characters
  // it holds; the oldest names go first.
  const NAME_BUDGET = 768 * MiB;
  const names = new Map();
  let nameChars = 0;
  let digests = 0;

  function remember(url, name) {
    if (names.has(url)) return;
    names.set(url, name);
    nameChars += url.length;
    while (nameChars > NAME_BUDGET && names.size > 1) {
      const first = names.keys().next().value;
      nameChars -= first.length;
      names.delete(first);
    }
  }

  const naming = new Map(); // digests under way, so two callers share one

  function assetName(dataUrl) {
    const url = String(dataUrl);
    const known = names.get(url);
    if (known) return Promise.resolve(known);
    const under = naming.get(url);
    if (under) return under;
    const s = subtle();
    if (!s) {
      const err = new Error('no crypto.subtle here, so an asset cannot be named by its bytes');
      err.code = 'NO_DIGEST';
      return Promise.reject(err);
    }
    let bytes;
    try { bytes = bytesOf(url); } catch (e) { return Promise.reject(e); }
    digests++;
    const p = s.digest('SHA-256', bytes).then((d) => {
      const name = 'assets/' + hex(d) + '.' + extensionOf(url);
      naming.delete(url);
      remember(url, name);
      return name;
    }, (e) => {
      naming.delete(url);
      throw e;
    });
    naming.set(url, p);
    return p;
  }

  // The picture places of a text, found once: `img` sources (the last data source of
  // each tag) and CSS url() values that are data URLs, in text order.
  function dataPlaces(html) {
    if (html.indexOf('data:') < 0) return [];
    const P = PD();
    const imgs = P.imgSrcMatches(html, P.IMG_VALUE.data, false).map((m) => {
      return { index: m.index, end: m.end, value: m.value, head: m.head, css: false };
    });
    const urls = P.cssUrlMatches(html, true).map((m) => {
      return { index: m.index, end: m.end, value: m.value, css: true };
    });
    if (!urls.length) return imgs;
    const all = imgs.concat(urls).sort((x, y) => { return x.index - y.index; });
    const out = [];
    let reach = -1;
    all.forEach((m) => {
      if (m.index < reach) return; // inside a picture source already taken
      out.push(m);
      reach = m.end;
    });
    return out;
  }

  function replacePlaces(html, places, nameOf) {
    if (!places.length) return html;
    let out = '';
    let done = 0;
    places.forEach((m) => {
      const n = nameOf(m.value);
      if (!n) return;
      out += html.slice(done, m.index) + (m.css ? 'url("../' + n + '")' : m.head + '../' + n + '"');
      done = m.end;
    });
    return out + html.slice(done);
  }

  // Names every picture of one or more texts into one asset map; returns the texts.
  function externaliseInto(htmls, assets) {
    const placesOf = htmls.map(dataPlaces);
    const urls = new Map();
    placesOf.forEach((places) => { places.forEach((m) => { if (!urls.has(m.value)) urls.set(m.value, null); }); });
    const list = Array.from(urls.keys());
    return Promise.all(list.map(assetName)).then((got) => {
      list.forEach((u, i) => { urls.set(u, got[i]); if (!own(assets, got[i])) assets[got[i]] = base64Url(u); });
      return htmls.map((h, i) => { return replacePlaces(h, placesOf[i], (v) => { return urls.get(v); }); });
    });
  }

  function externaliseAssets(html) {
    const assets = {};
    return externaliseInto([String(html)], assets).then((out) => { return { html: out[0], assets: assets }; });
  }

  // `hold`, when given, is asked about each picture source put in: a text it
  // answers goes in instead (the caller keeps the data URL), null puts it in.
  function inlineAssets(html, assets, hold) {
    const text = String(html);
    if (!assets || !Object.keys(assets).length || text.indexOf('assets/') < 0) return text;
    const P = PD();
    function look(value) {
      const key = value.indexOf('../') === 0 ? value.slice(3) : value;
      return own(assets, key) && typeof assets[key] === 'string' ? assets[key] : null;
    }
    const out = P.replaceImgSrc(text, P.IMG_VALUE.any, false, (head, value) => {
      const d = look(value);
      const instead = d && hold ? hold(d) : null;
      return head + (instead !== null ? instead : d || value) + '"';
    });
    return P.replaceCssUrl(out, false, (quote, value, whole) => {
      const d = look(value.trim());
      return d ? 'url("' + d + '")' : whole;
    });
  }

  // ---- sizes -----------------------------------------------------------------------------------

  function utf8Bytes(text) {
    const s = String(text);
    let n = 0;
    for (let i = 0; i < s.length; i++) {
      const c = s.charCodeAt(i);
      if (c < 0x80) n += 1;
      else if (c < 0x800) n += 2;
      else if (c >= 0xd800 && c <= 0xdbff && i + 1 < s.length) {
        const d = s.charCodeAt(i + 1);
        if (d >= 0xdc00 && d <= 0xdfff) { n += 4; i++; } else n += 3;
      } else n += 3;
    }
    return n;
  }

  function sizeText(bytes) {
    const GiB = 1024 * MiB;
    if (bytes >= GiB) return (bytes / GiB).toFixed(1) + ' GB';
    if (bytes >= MiB) return Math.ceil(bytes / MiB) + ' MB';
    return Math.ceil(bytes / 1024) + ' KB';
  }

  function pictureBytes(dataUrl) {
    const s = String(dataUrl);
    const comma = s.indexOf(',');
    if (comma < 0) return 0;
    let n = Math.floor((s.length - comma - 1) * 3 / 4);
    if (s.slice(-2) === '==') n -= 2; else if (s.slice(-1) === '=') n -= 1;
    return Math.max(0, n);
  }

  function sizeCheck(manifest, parts, assets) {
    const mtext = JSON.stringify(manifest, null, 2);
    let chars = mtext.length;
    let pic = 0;
    Object.keys(parts).forEach((k) => { chars += String(parts[k]).length; });
    Object.keys(assets).forEach((k) => { pic += pictureBytes(assets[k]); });
    if (chars > 8 * MiB) {
      const bound = chars * 3 + pic + MIME.length;
      if (bound <= limits.open) {
        return { level: 'ok', total: bound, biggest: { name: '', bytes: 0 }, text: '', approximate: true };
      }
    }
    let total = utf8Bytes(mtext) + MIME.length;
    let biggest = { name: 'manifest.json', bytes: utf8Bytes(mtext) };
    Object.keys(parts).forEach((k) => {
      const b = utf8Bytes(parts[k]);
      total += b;
      if (b > biggest.bytes) biggest = { name: k, bytes: b };
    });
    Object.keys(assets).forEach((k) => {
      const b = pictureBytes(assets[k]);
      total += b;
      if (b > biggest.bytes) biggest = { name: k, bytes: b };
    });
    const v = { level: 'ok', total: total, biggest: biggest, text: '', approximate: false };
    if (biggest.bytes > limits.part) {
      v.level = 'refuse';
      v.text = 'The part ' + biggest.name + ' would be ' + sizeText(biggest.bytes) + ' when unpacked, and a part can be at most ' + sizeText(limits.part) + '.';
    } else if (total > limits.package) {
      v.level = 'refuse';
      v.text = 'The document would be ' + sizeText(total) + ' when unpacked, and the most Ruze can open is ' + sizeText(limits.package) + '.';
    } else if (total > limits.open) {
      v.level = 'ask';
      v.text = 'The document would be ' + sizeText(total) + ' when unpacked. A file up to ' + sizeText(limits.open) +
        ' opens straight away; a larger one asks "Open anyway" first and is slow to open and uses a lot of memory.';
    }
    return v;
  }

  function laterVersion(a, b) {
    function pieces(v) { return String(v).split('.').map((p) => { const n = parseInt(p, 10); return /^\d+$/.test(p.trim()) && isFinite(n) ? n : 0; }); }
    const x = pieces(a);
    const y = pieces(b);
    for (let i = 0; i < Math.max(x.length, y.length); i++) {
      const p = x[i] || 0;
      const q = y[i] || 0;
      if (p !== q) return p > q ? a : b;
    }
    return a;
  }

  // ---- section ids ------------------------------------------------------------------------------

  function mintSectionId(taken) {
    for (;;) {
      const id = (root.Ulid || require('./shell/ulid.js')).ulid();
      if (!taken.has(id)) return id;
    }
  }

  // A section whose id cannot name its own parts gets a new id, so its headers and
  // footers are kept by the next save. The loaded document is changed in place; the
  // answer maps each old id to its new one.
  function renameUnsafeSections(loaded) {
    const m = loaded && loaded.manifest;
    const sections = m && isObject(m.sections) ? m.sections : null;
    const renamed = {};
    if (!sections) return renamed;
    const taken = new Set(Object.keys(sections));
    const bad = Object.keys(sections).filter((id) => { return !SAFE_SECTION_ID.test(id); });
    if (!bad.length) return renamed;
    const next = {};
    Object.keys(sections).forEach((id) => {
      if (SAFE_SECTION_ID.test(id)) { next[id] = sections[id]; return; }
      const nid = mintSectionId(taken);
      taken.add(nid);
      renamed[id] = nid;
      next[nid] = sections[id];
    });
    m.sections = next;
    if (isObject(loaded.sectionFurniture)) {
      const sf = {};
      Object.keys(loaded.sectionFurniture).forEach((id) => {
        sf[own(renamed, id) ? renamed[id] : id] = loaded.sectionFurniture[id];
      });
      loaded.sectionFurniture = sf;
    }
    if (Array.isArray(m.parts)) {
      m.parts = m.parts.map((p) => {
        if (isObject(p) && typeof p.section === 'string' && own(renamed, p.section)) {
          const q = copy(p);
          q.section = renamed[p.section];
          return q;
        }
        return p;
      });
    }
    if (typeof loaded.html === 'string' && typeof DOMParser !== 'undefined') {
      const P = PD();
      const parsed = P.parse(loaded.html);
      if (parsed.regions.flow) {
        const doc = new DOMParser().parseFromString('<!doctype html><body>' + parsed.flow, 'text/html');
        let hit = false;
        Array.prototype.forEach.call(doc.body.querySelectorAll('[data-section]'), (el) => {
          const v = el.getAttribute('data-section');
          if (own(renamed, v)) { el.setAttribute('data-section', renamed[v]); hit = true; }
        });
        if (hit) loaded.html = P.serialise(parsed, { flow: doc.body.innerHTML });
      }
    }
    return renamed;
  }

  // ---- opening ---------------------------------------------------------------------------------

  function parseReview(text) {
    if (typeof text !== 'string') return undefined;
    try {
      const v = JSON.parse(text);
      return v === null ? undefined : v;
    } catch { return undefined; }
  }

  function previews(html) {
    if (html.indexOf('data-orvelpage-original') < 0) return Promise.resolve(html);
    return Promise.resolve(DocModel.fillPreviews(html, (original, width) => {
      return invoke('picture_preview', { original: original, width: width });
    })).then((r) => { return r && typeof r.html === 'string' ? r.html : html; }, () => { return html; });
  }

  // Every path the kept Word parts' index names: its parts, and each drawing's
  // and chart's XML and media. None for an index that does not parse.
  function docxPartPaths(indexText) {
    const paths = new Set();
    let index;
    try { index = JSON.parse(indexText); } catch { return paths; }
    if (!isObject(index)) return paths;
    function add(entry) { if (isObject(entry) && typeof entry.path === 'string') paths.add(entry.path); }
    (Array.isArray(index.parts) ? index.parts : []).forEach(add);
    ['fragments', 'charts'].forEach((key) => {
      (Array.isArray(index[key]) ? index[key] : []).forEach((shape) => {
        add(shape);
        if (isObject(shape) && Array.isArray(shape.media)) shape.media.forEach(add);
      });
    });
    return paths;
  }

  // `hold`: as inlineAssets's, for the flow's pictures.
  function open(id, large, hold) {
    return invoke('open_document', { id: id, large: !!large }).then((reply) => {
      reply = reply || {};
      const manifest = readManifest(reply.manifest, reply.manifest_error, typeof reply.name === 'string' ? reply.name : '');
      const parts = isObject(reply.parts) ? reply.parts : {};
      const assets = isObject(reply.assets) ? reply.assets : {};
      const consumed = new Set();
      let flowName = null;
      if (typeof parts[PART] === 'string') flowName = PART;
      else {
        const htmlNames = Object.keys(parts).filter((k) => { return /\.html?$/i.test(k); }).sort(byteOrder);
        if (htmlNames.length) flowName = htmlNames[0];
      }
      let html;
      if (flowName) { html = String(parts[flowName]); consumed.add(flowName); }
      else html = PD().blank({ title: manifest.title, page: manifest.page });
      const furniture = furnitureFrom(manifest, parts, consumed);
      const sectionFurniture = sectionFurnitureFrom(manifest, parts, consumed);
      const changes = {};
      let comments = [];
      const ch = parseReview(parts[CHANGES_PART]);
      if (ch !== undefined) {
        (Array.isArray(ch.changes) ? ch.changes : []).forEach((r) => { if (r && r.id !== null && r.id !== undefined) changes[r.id] = r; });
        consumed.add(CHANGES_PART);
      }
      const co = parseReview(parts[COMMENTS_PART]);
      if (co !== undefined) {
        comments = Array.isArray(co.threads) ? co.threads : [];
        consumed.add(COMMENTS_PART);
      }
      const carried = {};
      Object.keys(parts).forEach((k) => { if (!consumed.has(k)) carried[k] = parts[k]; });
      const carriedText = Object.keys(carried).map((k) => { return String(carried[k]); }).join('\n');
      // Kept Word files are carried when their index names them; every other
      // asset when a carried part's text holds its path.
      const keptPaths = docxPartPaths(carried[DOCX_INDEX]);
      const carriedAssets = {};
      Object.keys(assets).forEach((k) => {
        if (k.indexOf(DOCX_FOLDER) === 0) {
          if (keptPaths.has(k)) carriedAssets[k] = assets[k];
        } else if (carriedText && carriedText.indexOf(k) >= 0) {
          carriedAssets[k] = assets[k];
        }
      });
      html = inlineAssets(html, assets, hold);
      Object.keys(furniture).forEach((r) => { furniture[r] = inlineAssets(furniture[r], assets); });
      Object.keys(sectionFurniture).forEach((s) => {
        Object.keys(sectionFurniture[s]).forEach((r) => { sectionFurniture[s][r] = inlineAssets(sectionFurniture[s][r], assets); });
      });
      let chain = previews(html).then((h) => { html = h; });
      Object.keys(furniture).forEach((r) => {
        chain = chain.then(() => { return previews(furniture[r]); }).then((h) => { furniture[r] = h; });
      });
      Object.keys(sectionFurniture).forEach((s) => {
        Object.keys(sectionFurniture[s]).forEach((r) => {
          chain = chain.then(() => { return previews(sectionFurniture[s][r]); }).then((h) => { sectionFurniture[s][r] = h; });
        });
      });
      return chain.then(() => {
        return {
          id: reply.id ?? id,
          name: typeof reply.name === 'string' ? reply.name : '',
          path: reply.id ?? id,
          manifest: manifest, html: html, furniture: furniture, sectionFurniture: sectionFurniture,
          comments: comments, changes: changes, carried: carried, carriedAssets: carriedAssets
        };
      });
    });
  }

  function byteOrder(a, b) { return a < b ? -1 : a > b ? 1 : 0; }

  // ---- saving ------------------------------------------------------------------------------------

  function stampLayout(manifest, request) {
    return Promise.resolve().then(() => {
      return LayoutStamp.stamp(manifest.page, { pageStarts: request.pageStarts });
    }).then((stamp) => {
      if (stamp && typeof stamp === 'object') manifest.layout = stamp; else delete manifest.layout;
    }, () => { delete manifest.layout; });
  }

  function tooLarge(text) {
    const e = new Error(text + ' A document this large could not be opened again, so nothing was written and the file on disk is unchanged. Split it into several documents, or remove material from it, and save again.');
    e.tooLarge = true;
    return e;
  }

  function save(request) {
    const r = request || {};
    const parts = {};
    const assets = {};
    let manifest;
    return invoke('now_iso').then((time) => {
      manifest = copy(r.manifest);
      delete manifest.workingFormat;
      delete manifest.workingState;
      manifest.modified = time;
      if (!manifest.created) manifest.created = time;
      // Flow, furniture and section furniture share one asset map, named in one pass.
      const texts = [String(r.html ?? '')];
      const slots = [{ kind: 'flow' }];
      const furniture = isObject(r.furniture) ? r.furniture : {};
      FURNITURE_ROLES.forEach((role) => {
        if (typeof furniture[role.role] === 'string') { texts.push(furniture[role.role]); slots.push({ kind: 'furniture', role: role }); }
      });
      const sf = isObject(r.sectionFurniture) ? r.sectionFurniture : null;
      const sections = isObject(manifest.sections) ? manifest.sections : null;
      if (sf && sections) {
        Object.keys(sections).forEach((id) => {
          if (!SAFE_SECTION_ID.test(id) || !isObject(sf[id])) return;
          FURNITURE_ROLES.forEach((role) => {
            if (typeof sf[id][role.role] === 'string') { texts.push(sf[id][role.role]); slots.push({ kind: 'section', id: id, role: role }); }
          });
        });
      }
      return externaliseInto(texts, assets).then((out) => {
        const declared = {};
        const sectionParts = {};
        const sectionEntries = [];
        out.forEach((text, i) => {
          const s = slots[i];
          if (s.kind === 'flow') parts[PART] = text;
          else if (s.kind === 'furniture') { parts[s.role.path] = text; declared[s.role.role] = s.role.path; }
          else {
            const file = 'content/sections/' + s.id + '/' + s.role.path.slice(s.role.path.lastIndexOf('/') + 1);
            parts[file] = text;
            (sectionParts[s.id] || (sectionParts[s.id] = {}))[s.role.role] = file;
            sectionEntries.push({ file: file, role: 'section-furniture', section: s.id, furniture: s.role.role });
          }
        });
        const fu = copy(manifest.furniture);
        fu.parts = declared;
        manifest.furniture = fu;
        if (sf && sections) {
          const next = {};
          Object.keys(sections).forEach((id) => {
            const entry = isObject(sections[id]) ? copy(sections[id]) : sections[id];
            if (isObject(entry)) {
              let ef = isObject(entry.furniture) ? copy(entry.furniture) : null;
              if (sectionParts[id]) {
                ef = ef || {};
                ef.parts = sectionParts[id];
              } else if (ef) {
                delete ef.parts;
              }
              if (ef && Object.keys(ef).length) entry.furniture = ef; else delete entry.furniture;
            }
            next[id] = entry;
          });
          manifest.sections = next;
        }
        manifest.version = laterVersion(typeof manifest.version === 'string' && manifest.version ? manifest.version : '1.0.0', FORMAT_VERSION);
        delete manifest.furniture.header;
        delete manifest.furniture.footer;
        return stampLayout(manifest, r).then(() => {
          if (Array.isArray(r.fontRecords)) {
            if (!isObject(manifest.layout)) manifest.layout = {};
            manifest.layout.fonts = r.fontRecords;
          }
          const carried = isObject(r.carried) ? r.carried : {};
          const putBack = {};
          Object.keys(carried).forEach((k) => { if (!own(parts, k)) { parts[k] = carried[k]; putBack[k] = true; } });
          const carriedAssets = isObject(r.carriedAssets) ? r.carriedAssets : {};
          Object.keys(carriedAssets).forEach((k) => { if (!own(assets, k)) assets[k] = carriedAssets[k]; });
          const changeList = isObject(r.changes) ? Object.keys(r.changes).map((k) => { return r.changes[k]; }) : [];
          let wroteChanges = false;
          let wroteComments = false;
          if (changeList.length) { parts[CHANGES_PART] = JSON.stringify({ version: 1, changes: changeList }, null, 2) + '\n'; wroteChanges = true; }
          if (Array.isArray(r.comments) && r.comments.length) { parts[COMMENTS_PART] = JSON.stringify({ version: 1, threads: r.comments }, null, 2) + '\n'; wroteComments = true; }
          const list = [{ file: PART, role: 'flow' }];
          FURNITURE_ROLES.forEach((role) => { if (declared[role.role]) list.push({ file: role.path, role: role.role }); });
          if (wroteChanges) list.push({ file: CHANGES_PART, role: 'changes' });
          if (wroteComments) list.push({ file: COMMENTS_PART, role: 'comments' });
          sectionEntries.forEach((e) => { list.push(e); });
          const old = Array.isArray(r.manifest && r.manifest.parts) ? r.manifest.parts : [];
          const listed = {};
          list.forEach((e) => { listed[e.file] = true; });
          old.forEach((e) => {
            const file = typeof e === 'string' ? e : (isObject(e) ? e.file : null);
            if (typeof file !== 'string' || listed[file] || !putBack[file]) return;
            if (typeof carried[file] === 'string' && carried[file] !== '') { list.push(e); listed[file] = true; }
          });
          manifest.parts = list;
          const verdict = sizeCheck(manifest, parts, assets);
          if (verdict.level === 'refuse') throw tooLarge(verdict.text);
          const go = verdict.level === 'ask' && typeof r.confirmBig === 'function' ? Promise.resolve(r.confirmBig(verdict)) : Promise.resolve(true);
          return go.then((yes) => {
            if (yes === false) return false;
            return invoke('save_document', { id: r.path, mime: MIME, manifest: manifest, parts: parts, assets: assets })
              .then(() => { return manifest; });
          });
        });
      });
    });
  }

  // ---- new documents and imports ----------------------------------------------------------------------

  function blank(title) {
    return invoke('now_iso').then((time) => {
      const manifest = defaultManifest(title || 'Untitled document', time);
      return {
        path: '', name: '', manifest: manifest,
        html: PD().blank({ title: manifest.title, page: manifest.page }),
        furniture: { footer: PD().blankFurniture({ title: 'Footer', pageNumbers: true }) },
        sectionFurniture: {}, comments: [], changes: {}, carried: {}, carriedAssets: {}
      };
    });
  }

  function newLoaded(manifest, html, extra) {
    const out = {
      path: '', name: '', manifest: manifest, html: html, furniture: defaultFurniture(manifest),
      sectionFurniture: {}, comments: [], changes: {}, carried: {}, carriedAssets: {}
    };
    if (extra) Object.keys(extra).forEach((k) => { out[k] = extra[k]; });
    return out;
  }

  function fromForeignHtml(text, fallbackTitle) {
    let doc = typeof document !== 'undefined' ? document : null;
    if (!doc && typeof DOMParser !== 'undefined') doc = new DOMParser().parseFromString('<!doctype html><body></body>', 'text/html');
    const r = Paste.sanitise(text, doc);
    const holder = doc.createElement('div');
    holder.appendChild(r.fragment);
    const title = r.title || fallbackTitle || 'Untitled document';
    const manifest = defaultManifest(title, '');
    return newLoaded(manifest, PD().fromBody(holder.innerHTML, { title: title }), {
      imported: { remoteImages: r.remoteImages, localImages: r.localImages, refused: r.refused, unsafeLinks: r.unsafeLinks }
    });
  }

  function withoutExtension(name) {
    const base = String(name || '').replace(/^.*[\\/]/, '');
    const dot = base.lastIndexOf('.');
    return dot > 0 ? base.slice(0, dot) : base;
  }

  function plainTextBody(text) {
    return String(text).split(/\n{2,}/).map((p) => {
      return '<p class="s-body">' + Text.escapeHtml(p.trim()) + '</p>';
    }).join('\n');
  }

  // A Markdown text as a new document: titled by its first level 1 heading,
  // else by the file's name less its extension; `blockCount` says how many
  // blocks it read, `importNotes` what the reading flattened.
  // A long file is read in pieces, its first pages first: the document
  // loaded holds its first blocks, and `restFlow.next()` gives the flow
  // markup of the next run of blocks, null once every block is read (the
  // pieces joined are the flow of the whole file read at once). `blockCount`
  // counts the blocks read so far; `importNotes` fills as they are read.
  const MARKDOWN_FIRST_BLOCKS = 300;
  const MARKDOWN_RUN_BLOCKS = 2500;
  function fromMarkdown(text, name) {
    const notes = [];
    const reader = PageMarkdown.blockReader(withoutBom(text), notes);
    const model = PageMarkdown.modelOfBlocks(reader.more(MARKDOWN_FIRST_BLOCKS), '', notes);
    if (!model.title || model.title === 'Untitled document') model.title = withoutExtension(name) || 'Untitled document';
    const manifest = DocModel.toManifest(model, '');
    let count = model.blocks.length;
    const loaded = newLoaded(manifest, PD().fromBody(DocModel.toFlow(model), { title: model.title }),
      { furniture: defaultFurniture(), importNotes: notes });
    Object.defineProperty(loaded, 'blockCount', { get: () => count, enumerable: true });
    if (reader.done) return loaded;
    loaded.restFlow = {
      next() {
        if (reader.done) return null;
        const blocks = reader.more(MARKDOWN_RUN_BLOCKS);
        count += blocks.length;
        return '\n' + DocModel.toFlow(Object.assign({}, model, { blocks }));
      },
    };
    return loaded;
  }

  // One leading byte order mark is not part of the text.
  function withoutBom(text) {
    const t = String(text ?? '');
    return t.charCodeAt(0) === 0xfeff ? t.slice(1) : t;
  }

  function importFile(id, name) {
    return invoke('read_text_file', { id: id }).then((raw) => {
      const text = withoutBom(raw);
      const title = withoutExtension(name) || 'Untitled document';
      if (/\.html?$/i.test(name)) {
        const l = fromForeignHtml(text, title);
        l.furniture = defaultFurniture();
        return l;
      }
      if (/\.(md|markdown|mdown)$/i.test(name)) return fromMarkdown(text, name);
      const m = defaultManifest(title, '');
      return newLoaded(m, PD().fromBody(plainTextBody(text), { title: title }), { furniture: defaultFurniture() });
    });
  }

  const NOTICE_WORDS = [
    ['remoteImages', 'picture on another server', 'pictures on other servers'],
    ['localImages', 'picture stored beside the file', 'pictures stored beside the file'],
    ['refused', 'part a document cannot hold, such as a script or a form', 'parts a document cannot hold, such as scripts and forms'],
    ['unsafeLinks', 'link that would have run code', 'links that would have run code']
  ];

  function importNotice(name, counts) {
    const c = counts || {};
    const items = [];
    NOTICE_WORDS.forEach((w) => {
      const n = Number(c[w[0]]) || 0;
      if (n > 0) items.push(n + ' ' + (n === 1 ? w[1] : w[2]));
    });
    return 'Imported ' + name + '.' + (items.length ? ' Left out: ' + items.join(', ') + '.' : '');
  }

  // A part read by address: only addresses of the page's own origin are read.
  function openUrl(url) {
    const here = typeof location !== 'undefined' ? location : null;
    let target;
    try { target = new URL(String(url), here ? here.href : undefined); } catch {
      return Promise.reject(new Error(url + ' could not be read'));
    }
    if (!here || target.protocol !== here.protocol || target.host !== here.host) {
      return Promise.reject(new Error(url + ' is not part of this program, so it was not read'));
    }
    return fetch(target.href).then((res) => {
      const okFile = target.protocol === 'file:' && res.status === 0;
      if (!res.ok && !okFile) throw new Error(url + ' returned ' + res.status);
      return res.text();
    }, () => { throw new Error(url + ' could not be read'); }).then((text) => {
      let seg = target.pathname.replace(/\/+$/, '');
      seg = seg.slice(seg.lastIndexOf('/') + 1);
      try { seg = decodeURIComponent(seg); } catch { /* keep it as it is */ }
      let title = withoutExtension(seg) || 'Untitled document';
      const parsed = PD().parse(text);
      if (parsed.hasRegions) {
        const t = PD().titleOf(text);
        if (typeof t === 'string' && t.trim()) title = t.trim();
        const manifest = defaultManifest(title, '');
        return newLoaded(manifest, text);
      }
      return fromForeignHtml(text, title);
    });
  }

  const DocIO = {
    invoke: invoke,
    open: open,
    save: save,
    blank: blank,
    openUrl: openUrl,
    importFile: importFile,
    fromMarkdown: fromMarkdown,
    fromForeignHtml: fromForeignHtml,
    importNotice: importNotice,
    defaultManifest: defaultManifest,
    readManifest: readManifest,
    defaultFurniture: defaultFurniture,
    furnitureFrom: furnitureFrom,
    sectionFurnitureFrom: sectionFurnitureFrom,
    furnitureFromText: furnitureFromText,
    externaliseAssets: externaliseAssets,
    inlineAssets: inlineAssets,
    assetName: assetName,
    sizeCheck: sizeCheck,
    sizeText: sizeText,
    utf8Bytes: utf8Bytes,
    laterVersion: laterVersion,
    renameUnsafeSections: renameUnsafeSections,
    digestCount: function () { return digests; },
    MIME: MIME,
    PART: PART,
    FURNITURE_ROLES: FURNITURE_ROLES,
    TOO_LARGE: TOO_LARGE,
    limits: limits,
    DEFAULT_LIMITS: DEFAULT_LIMITS
  };

  root.DocIO = DocIO;
  if (typeof module !== 'undefined' && module.exports) module.exports = DocIO;
})(typeof window !== 'undefined' ? window : globalThis);

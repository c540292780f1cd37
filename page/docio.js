/* DocIO: the page's gateway to files.
 *
 * Everything the editor does with a file passes here: native commands (`invoke`),
 * opening a package into a loaded document with its pictures as data URLs, saving
 * a document as a package with its pictures as assets named by their digests, new
 * blank documents, imports of HTML, Markdown and text, and opening a part by URL.
 * The native side does the archive work; this module decides what goes into it.
 */
(function () {
  'use strict';

  var MIME = 'application/vnd.vazovoduzed.page';
  var PART = 'content/document.html';
  var COMMENTS_PART = 'data/comments.json';
  var CHANGES_PART = 'data/changes.json';
  // The Word parts a document keeps (DocxParts): their index part and folder.
  var DOCX_INDEX = 'docx-parts/index.json';
  var DOCX_FOLDER = 'docx-parts/';
  var FORMAT_ID = 'vazovoduzed/page';
  var FORMAT_VERSION = '1.2.0';
  var TOO_LARGE = 'too large: ';
  var NO_SHELL = 'Files need the desktop app; this is a browser.';
  var MiB = 1024 * 1024;
  var DEFAULT_LIMITS = Object.freeze({ open: 512 * MiB, part: 1024 * MiB, package: 8 * 1024 * MiB });
  var limits = { open: DEFAULT_LIMITS.open, part: DEFAULT_LIMITS.part, package: DEFAULT_LIMITS.package };

  var FURNITURE_ROLES = [
    ['header', 'content/header.html'], ['footer', 'content/footer.html'],
    ['headerFirst', 'content/header-first.html'], ['footerFirst', 'content/footer-first.html'],
    ['headerEven', 'content/header-even.html'], ['footerEven', 'content/footer-even.html'],
    ['background', 'content/background.html'], ['backgroundFirst', 'content/background-first.html'],
    ['backgroundEven', 'content/background-even.html']
  ].map(function (r) { return { role: r[0], path: r[1] }; });
  var ROLE_PATH = {};
  FURNITURE_ROLES.forEach(function (r) { ROLE_PATH[r.role] = r.path; });

  var EXTENSIONS = {
    'image/png': 'png', 'image/jpeg': 'jpg', 'image/gif': 'gif', 'image/webp': 'webp', 'image/svg+xml': 'svg',
    'font/woff2': 'woff2', 'application/font-woff2': 'woff2', 'font/woff': 'woff', 'application/font-woff': 'woff',
    'font/ttf': 'ttf', 'application/x-font-ttf': 'ttf', 'font/otf': 'otf', 'application/x-font-otf': 'otf',
    'font/collection': 'ttc'
  };

  var SAFE_SECTION_ID = /^[A-Za-z0-9_-]+$/;

  function PD() {
    if (typeof PageDoc !== 'undefined') return PageDoc;
    throw new Error('PageDoc is not loaded');
  }

  function own(o, k) { return Object.prototype.hasOwnProperty.call(o, k); }
  function isObject(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }
  function copy(o) { var out = {}; if (isObject(o)) Object.keys(o).forEach(function (k) { out[k] = o[k]; }); return out; }

  // ---- native commands -----------------------------------------------------------------

  function shell() {
    return typeof window !== 'undefined' && window.__ORVEL__ && typeof window.__ORVEL__.invoke === 'function' ? window.__ORVEL__ : null;
  }

  function invoke(cmd, args) {
    var s = shell();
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
    var m = {
      format: FORMAT_ID,
      version: FORMAT_VERSION,
      title: title || 'Untitled document',
      author: {},
      created: time == null ? '' : time,
      modified: time == null ? '' : time,
      tags: [],
      fontEmbedding: { embedSelected: true },
      page: { size: 'A4', orientation: 'portrait', margins: [25, 25, 25, 25] },
      furniture: { pageNumbers: true, numberFrom: 1, differentFirstPage: false, differentOddEven: false, printBackgrounds: false, parts: {} },
      parts: [{ file: PART, role: 'flow' }]
    };
    return m;
  }

  function formatRefusal(format) {
    return 'a ' + format + ' file' + ', which Ruze cannot open. Opening it here would show part of it as a document and saving would write over the original.';
  }

  // Fills in what a stored manifest lacks; refuses one that states another format.
  function readManifest(raw, damaged) {
    var stored = isObject(raw) ? raw : {};
    var title = typeof stored.title === 'string' && stored.title ? stored.title : 'Untitled document';
    var m = {
      format: FORMAT_ID, version: FORMAT_VERSION, title: title, author: {}, created: '', modified: '', tags: [],
      fontEmbedding: { embedSelected: true },
      page: { size: 'A4', orientation: 'portrait', margins: [25, 25, 25, 25] },
      furniture: { pageNumbers: true, numberFrom: 1, differentFirstPage: false, differentOddEven: false, printBackgrounds: false, parts: {} },
      parts: [{ file: PART, role: 'flow' }]
    };
    Object.keys(stored).forEach(function (k) { m[k] = stored[k]; });
    var page = isObject(m.page) ? copy(m.page) : {};
    if (!own(page, 'size')) page.size = 'A4';
    if (!own(page, 'orientation')) page.orientation = 'portrait';
    if (!own(page, 'margins')) page.margins = [25, 25, 25, 25];
    m.page = page;
    var fe = isObject(m.fontEmbedding) ? copy(m.fontEmbedding) : {};
    if (typeof fe.embedSelected !== 'boolean') fe.embedSelected = true;
    m.fontEmbedding = fe;
    var fu = isObject(m.furniture) ? copy(m.furniture) : {};
    var fdef = { pageNumbers: true, numberFrom: 1, differentFirstPage: false, differentOddEven: false, printBackgrounds: false, parts: {} };
    Object.keys(fdef).forEach(function (k) { if (!own(fu, k)) fu[k] = fdef[k]; });
    m.furniture = fu;
    m.damaged = damaged ? String(damaged) : null;
    if (typeof stored.format === 'string') {
      var f = stored.format.trim();
      if (f && f !== FORMAT_ID) throw new Error(formatRefusal(f));
    }
    return m;
  }

  function defaultFurniture(manifest) {
    var fu = manifest && isObject(manifest.furniture) ? manifest.furniture : {};
    if (fu.pageNumbers === false) return {};
    return { footer: PD().blankFurniture({ title: 'Footer', pageNumbers: true }) };
  }

  function furnitureFromText(header, footer, pageNumbers) {
    var out = {};
    if (typeof header === 'string' && header.trim()) {
      out.header = PD().blankFurniture({ title: 'Header', text: header.trim(), pageNumbers: false });
    }
    if ((typeof footer === 'string' && footer.trim()) || pageNumbers) {
      out.footer = PD().blankFurniture({ title: 'Footer', text: String(footer || '').trim(), pageNumbers: !!pageNumbers });
    }
    return out;
  }

  function furnitureFrom(manifest, parts, consumed) {
    var f = manifest && isObject(manifest.furniture) ? manifest.furniture : {};
    var declared = isObject(f.parts) ? f.parts : {};
    var out = {};
    FURNITURE_ROLES.forEach(function (r) {
      var path = declared[r.role];
      if (typeof path === 'string' && typeof parts[path] === 'string' && parts[path] !== '') {
        out[r.role] = parts[path];
        if (consumed) consumed.add(path);
      }
    });
    var numbers = f.pageNumbers !== false;
    ['header', 'footer'].forEach(function (role) {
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
    var out = {};
    var sections = manifest && isObject(manifest.sections) ? manifest.sections : {};
    Object.keys(sections).forEach(function (id) {
      var entry = sections[id];
      var fp = isObject(entry) && isObject(entry.furniture) && isObject(entry.furniture.parts) ? entry.furniture.parts : null;
      if (!fp) return;
      Object.keys(fp).forEach(function (role) {
        var path = fp[role];
        if (!own(ROLE_PATH, role) || typeof path !== 'string' || typeof parts[path] !== 'string') return;
        (out[id] || (out[id] = {}))[role] = parts[path];
        if (consumed) consumed.add(path);
      });
    });
    return out;
  }

  // ---- assets ---------------------------------------------------------------------------------

  function mimeOf(dataUrl) {
    var head = dataUrl.slice(5, Math.min(dataUrl.length, 5 + 256));
    var end = head.search(/[;,]/);
    var type = end < 0 ? head : head.slice(0, end);
    return type || 'application/octet-stream';
  }

  function extensionOf(dataUrl) {
    var ext = EXTENSIONS[mimeOf(dataUrl)];
    return ext || 'bin';
  }

  function b64Bytes(text) {
    if (typeof Uint8Array.fromBase64 === 'function') {
      try { return Uint8Array.fromBase64(text, { lastChunkHandling: 'loose' }); } catch (e) { /* cleaned below */ }
    } else if (typeof Buffer === 'function' && typeof Buffer.from === 'function') {
      return Buffer.from(text, "base64");
    }
    var bin;
    try { bin = atob(text); } catch (e) {
      var clean = text.replace(/[^A-Za-z0-9+/=_-]/g, '').replace(/-/g, '+').replace(/_/g, '/').replace(/=+$/, '');
      if (clean.length % 4 === 1) clean = clean.slice(0, -1);
      while (clean.length % 4) clean += '=';
      bin = atob(clean);
    }
    var out = new Uint8Array(bin.length);
    for (var i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  }

  function percentBytes(text) {
    var enc = new TextEncoder();
    var chunks = [];
    var total = 0;
    var plain = '';
    function flush() { if (plain) { var b = enc.encode(plain); chunks.push(b); total += b.length; plain = ''; } }
    for (var i = 0; i < text.length; i++) {
      var c = text[i];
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
    var out = new Uint8Array(total);
    var at = 0;
    chunks.forEach(function (b) { out.set(b, at); at += b.length; });
    return out;
  }

  function bytesOf(dataUrl) {
    var comma = dataUrl.indexOf(',');
    var head = comma < 0 ? dataUrl : dataUrl.slice(0, comma);
    var body = comma < 0 ? '' : dataUrl.slice(comma + 1);
    return /;base64$/i.test(head) || /;base64;/i.test(head) ? b64Bytes(body) : percentBytes(body);
  }

  function hex(buf) {
    var b = new Uint8Array(buf);
    var s = '';
    for (var i = 0; i < b.length; i++) s += (b[i] < 16 ? '0' : '') + b[i].toString(16);
    return s;
  }

  function subtle() {
    var c = typeof crypto !== 'undefined' ? crypto : (typeof globalThis !== 'undefined' ? globalThis.crypto : null);
    return c && c.subtle ? c.subtle : null;
  }

  // Names already worked out, by data URL, so that no picture is digested twice while
  // the page is open (saves and recovery copies share it). Bounded by the characters
  // it holds; the oldest names go first.
  var NAME_BUDGET = 768 * MiB;
  var names = new Map();
  var nameChars = 0;
  var digests = 0;

  function remember(url, name) {
    if (names.has(url)) return;
    names.set(url, name);
    nameChars += url.length;
    while (nameChars > NAME_BUDGET && names.size > 1) {
      var first = names.keys().next().value;
      nameChars -= first.length;
      names.delete(first);
    }
  }

  var naming = new Map(); // digests under way, so two callers share one

  function assetName(dataUrl) {
    var url = String(dataUrl);
    var known = names.get(url);
    if (known) return Promise.resolve(known);
    var under = naming.get(url);
    if (under) return under;
    var s = subtle();
    if (!s) {
      var err = new Error('no crypto.subtle here, so an asset cannot be named by its bytes');
      err.code = 'NO_DIGEST';
      return Promise.reject(err);
    }
    var bytes;
    try { bytes = bytesOf(url); } catch (e) { return Promise.reject(e); }
    digests++;
    var p = s.digest('SHA-256', bytes).then(function (d) {
      var name = 'assets/' + hex(d) + '.' + extensionOf(url);
      naming.delete(url);
      remember(url, name);
      return name;
    }, function (e) {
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
    var P = PD();
    var imgs = P.imgSrcMatches(html, P.IMG_VALUE.data, false).map(function (m) {
      return { index: m.index, end: m.end, value: m.value, head: m.head, css: false };
    });
    var urls = P.cssUrlMatches(html, true).map(function (m) {
      return { index: m.index, end: m.end, value: m.value, css: true };
    });
    if (!urls.length) return imgs;
    var all = imgs.concat(urls).sort(function (x, y) { return x.index - y.index; });
    var out = [];
    var reach = -1;
    all.forEach(function (m) {
      if (m.index < reach) return; // inside a picture source already taken
      out.push(m);
      reach = m.end;
    });
    return out;
  }

  function replacePlaces(html, places, nameOf) {
    if (!places.length) return html;
    var out = '';
    var done = 0;
    places.forEach(function (m) {
      var n = nameOf(m.value);
      if (!n) return;
      out += html.slice(done, m.index) + (m.css ? 'url("../' + n + '")' : m.head + '../' + n + '"');
      done = m.end;
    });
    return out + html.slice(done);
  }

  // Names every picture of one or more texts into one asset map; returns the texts.
  function externaliseInto(htmls, assets) {
    var placesOf = htmls.map(dataPlaces);
    var urls = new Map();
    placesOf.forEach(function (places) { places.forEach(function (m) { if (!urls.has(m.value)) urls.set(m.value, null); }); });
    var list = Array.from(urls.keys());
    return Promise.all(list.map(assetName)).then(function (got) {
      list.forEach(function (u, i) { urls.set(u, got[i]); if (!own(assets, got[i])) assets[got[i]] = u; });
      return htmls.map(function (h, i) { return replacePlaces(h, placesOf[i], function (v) { return urls.get(v); }); });
    });
  }

  function externaliseAssets(html) {
    var assets = {};
    return externaliseInto([String(html)], assets).then(function (out) { return { html: out[0], assets: assets }; });
  }

  function inlineAssets(html, assets) {
    var text = String(html);
    if (!assets || !Object.keys(assets).length || text.indexOf('assets/') < 0) return text;
    var P = PD();
    function look(value) {
      var key = value.indexOf('../') === 0 ? value.slice(3) : value;
      return own(assets, key) && typeof assets[key] === 'string' ? assets[key] : null;
    }
    var out = P.replaceImgSrc(text, P.IMG_VALUE.any, false, function (head, value) {
      var d = look(value);
      return head + (d || value) + '"';
    });
    return P.replaceCssUrl(out, false, function (quote, value, whole) {
      var d = look(value.trim());
      return d ? 'url("' + d + '")' : whole;
    });
  }

  // ---- sizes -----------------------------------------------------------------------------------

  function utf8Bytes(text) {
    var s = String(text);
    var n = 0;
    for (var i = 0; i < s.length; i++) {
      var c = s.charCodeAt(i);
      if (c < 0x80) n += 1;
      else if (c < 0x800) n += 2;
      else if (c >= 0xd800 && c <= 0xdbff && i + 1 < s.length) {
        var d = s.charCodeAt(i + 1);
        if (d >= 0xdc00 && d <= 0xdfff) { n += 4; i++; } else n += 3;
      } else n += 3;
    }
    return n;
  }

  function sizeText(bytes) {
    var GiB = 1024 * MiB;
    if (bytes >= GiB) return (bytes / GiB).toFixed(1) + ' GB';
    if (bytes >= MiB) return Math.ceil(bytes / MiB) + ' MB';
    return Math.ceil(bytes / 1024) + ' KB';
  }

  function pictureBytes(dataUrl) {
    var s = String(dataUrl);
    var comma = s.indexOf(',');
    if (comma < 0) return 0;
    var n = Math.floor((s.length - comma - 1) * 3 / 4);
    if (s.slice(-2) === '==') n -= 2; else if (s.slice(-1) === '=') n -= 1;
    return Math.max(0, n);
  }

  function sizeCheck(manifest, parts, assets) {
    var mtext = JSON.stringify(manifest, null, 2);
    var chars = mtext.length;
    var pic = 0;
    Object.keys(parts).forEach(function (k) { chars += String(parts[k]).length; });
    Object.keys(assets).forEach(function (k) { pic += pictureBytes(assets[k]); });
    if (chars > 8 * MiB) {
      var bound = chars * 3 + pic + MIME.length;
      if (bound <= limits.open) {
        return { level: 'ok', total: bound, biggest: { name: '', bytes: 0 }, text: '', approximate: true };
      }
    }
    var total = utf8Bytes(mtext) + MIME.length;
    var biggest = { name: 'manifest.json', bytes: utf8Bytes(mtext) };
    Object.keys(parts).forEach(function (k) {
      var b = utf8Bytes(parts[k]);
      total += b;
      if (b > biggest.bytes) biggest = { name: k, bytes: b };
    });
    Object.keys(assets).forEach(function (k) {
      var b = pictureBytes(assets[k]);
      total += b;
      if (b > biggest.bytes) biggest = { name: k, bytes: b };
    });
    var v = { level: 'ok', total: total, biggest: biggest, text: '', approximate: false };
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
    function pieces(v) { return String(v).split('.').map(function (p) { var n = parseInt(p, 10); return /^\d+$/.test(p.trim()) && isFinite(n) ? n : 0; }); }
    var x = pieces(a);
    var y = pieces(b);
    for (var i = 0; i < Math.max(x.length, y.length); i++) {
      var p = x[i] || 0;
      var q = y[i] || 0;
      if (p !== q) return p > q ? a : b;
    }
    return a;
  }

  // ---- section ids ------------------------------------------------------------------------------

  function mintSectionId(taken) {
    for (;;) {
      var id;
      if (typeof Ulid !== 'undefined' && Ulid && typeof Ulid.ulid === 'function') id = Ulid.ulid();
      else {
        var a = new Uint8Array(10);
        var c = typeof crypto !== 'undefined' ? crypto : globalThis.crypto;
        c.getRandomValues(a);
        id = 'S' + hex(a).toUpperCase();
      }
      if (!taken.has(id)) return id;
    }
  }

  // A section whose id cannot name its own parts gets a new id, so its headers and
  // footers are kept by the next save. The loaded document is changed in place; the
  // answer maps each old id to its new one.
  function renameUnsafeSections(loaded) {
    var m = loaded && loaded.manifest;
    var sections = m && isObject(m.sections) ? m.sections : null;
    var renamed = {};
    if (!sections) return renamed;
    var taken = new Set(Object.keys(sections));
    var bad = Object.keys(sections).filter(function (id) { return !SAFE_SECTION_ID.test(id); });
    if (!bad.length) return renamed;
    var next = {};
    Object.keys(sections).forEach(function (id) {
      if (SAFE_SECTION_ID.test(id)) { next[id] = sections[id]; return; }
      var nid = mintSectionId(taken);
      taken.add(nid);
      renamed[id] = nid;
      next[nid] = sections[id];
    });
    m.sections = next;
    if (isObject(loaded.sectionFurniture)) {
      var sf = {};
      Object.keys(loaded.sectionFurniture).forEach(function (id) {
        sf[own(renamed, id) ? renamed[id] : id] = loaded.sectionFurniture[id];
      });
      loaded.sectionFurniture = sf;
    }
    if (Array.isArray(m.parts)) {
      m.parts = m.parts.map(function (p) {
        if (isObject(p) && typeof p.section === 'string' && own(renamed, p.section)) {
          var q = copy(p);
          q.section = renamed[p.section];
          return q;
        }
        return p;
      });
    }
    if (typeof loaded.html === 'string' && typeof DOMParser !== 'undefined') {
      var P = PD();
      var parsed = P.parse(loaded.html);
      if (parsed.regions.flow) {
        var doc = new DOMParser().parseFromString('<!doctype html><body>' + parsed.flow, 'text/html');
        var hit = false;
        Array.prototype.forEach.call(doc.body.querySelectorAll('[data-section]'), function (el) {
          var v = el.getAttribute('data-section');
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
      var v = JSON.parse(text);
      return v === null ? undefined : v;
    } catch (e) { return undefined; }
  }

  function previews(html) {
    if (typeof DocModel === 'undefined' || !DocModel || typeof DocModel.fillPreviews !== 'function') return Promise.resolve(html);
    if (html.indexOf('data-orvelpage-original') < 0) return Promise.resolve(html);
    return Promise.resolve(DocModel.fillPreviews(html, function (original, width) {
      return invoke('picture_preview', { original: original, width: width });
    })).then(function (r) { return r && typeof r.html === 'string' ? r.html : html; }, function () { return html; });
  }

  // Every path the kept Word parts' index names: its parts, and each drawing's
  // and chart's XML and media. None for an index that does not parse.
  function docxPartPaths(indexText) {
    var paths = new Set();
    var index;
    try { index = JSON.parse(indexText); } catch (e) { return paths; }
    if (!isObject(index)) return paths;
    function add(entry) { if (isObject(entry) && typeof entry.path === 'string') paths.add(entry.path); }
    (Array.isArray(index.parts) ? index.parts : []).forEach(add);
    ['fragments', 'charts'].forEach(function (key) {
      (Array.isArray(index[key]) ? index[key] : []).forEach(function (shape) {
        add(shape);
        if (isObject(shape) && Array.isArray(shape.media)) shape.media.forEach(add);
      });
    });
    return paths;
  }

  function open(id, large) {
    return invoke('open_document', { id: id, large: !!large }).then(function (reply) {
      reply = reply || {};
      var manifest = readManifest(reply.manifest, reply.manifest_error);
      var parts = isObject(reply.parts) ? reply.parts : {};
      var assets = isObject(reply.assets) ? reply.assets : {};
      var consumed = new Set();
      var flowName = null;
      if (typeof parts[PART] === 'string') flowName = PART;
      else {
        var htmlNames = Object.keys(parts).filter(function (k) { return /\.html?$/i.test(k); }).sort(byteOrder);
        if (htmlNames.length) flowName = htmlNames[0];
      }
      var html;
      if (flowName) { html = String(parts[flowName]); consumed.add(flowName); }
      else html = PD().blank({ title: manifest.title, page: manifest.page });
      var furniture = furnitureFrom(manifest, parts, consumed);
      var sectionFurniture = sectionFurnitureFrom(manifest, parts, consumed);
      var changes = {};
      var comments = [];
      var ch = parseReview(parts[CHANGES_PART]);
      if (ch !== undefined) {
        (Array.isArray(ch.changes) ? ch.changes : []).forEach(function (r) { if (r && r.id != null) changes[r.id] = r; });
        consumed.add(CHANGES_PART);
      }
      var co = parseReview(parts[COMMENTS_PART]);
      if (co !== undefined) {
        comments = Array.isArray(co.threads) ? co.threads : [];
        consumed.add(COMMENTS_PART);
      }
      var carried = {};
      Object.keys(parts).forEach(function (k) { if (!consumed.has(k)) carried[k] = parts[k]; });
      var carriedText = Object.keys(carried).map(function (k) { return String(carried[k]); }).join('\n');
      // Kept Word files are carried when their index names them; every other
      // asset when a carried part's text holds its path.
      var keptPaths = docxPartPaths(carried[DOCX_INDEX]);
      var carriedAssets = {};
      Object.keys(assets).forEach(function (k) {
        if (k.indexOf(DOCX_FOLDER) === 0) {
          if (keptPaths.has(k)) carriedAssets[k] = assets[k];
        } else if (carriedText && carriedText.indexOf(k) >= 0) {
          carriedAssets[k] = assets[k];
        }
      });
      html = inlineAssets(html, assets);
      Object.keys(furniture).forEach(function (r) { furniture[r] = inlineAssets(furniture[r], assets); });
      Object.keys(sectionFurniture).forEach(function (s) {
        Object.keys(sectionFurniture[s]).forEach(function (r) { sectionFurniture[s][r] = inlineAssets(sectionFurniture[s][r], assets); });
      });
      var chain = previews(html).then(function (h) { html = h; });
      Object.keys(furniture).forEach(function (r) {
        chain = chain.then(function () { return previews(furniture[r]); }).then(function (h) { furniture[r] = h; });
      });
      Object.keys(sectionFurniture).forEach(function (s) {
        Object.keys(sectionFurniture[s]).forEach(function (r) {
          chain = chain.then(function () { return previews(sectionFurniture[s][r]); }).then(function (h) { sectionFurniture[s][r] = h; });
        });
      });
      return chain.then(function () {
        return {
          id: reply.id != null ? reply.id : id,
          name: typeof reply.name === 'string' ? reply.name : '',
          path: reply.id != null ? reply.id : id,
          manifest: manifest, html: html, furniture: furniture, sectionFurniture: sectionFurniture,
          comments: comments, changes: changes, carried: carried, carriedAssets: carriedAssets
        };
      });
    });
  }

  function byteOrder(a, b) { return a < b ? -1 : a > b ? 1 : 0; }

  // ---- saving ------------------------------------------------------------------------------------

  function stampLayout(manifest, request) {
    if (typeof LayoutStamp === 'undefined' || !LayoutStamp || typeof LayoutStamp.stamp !== 'function') {
      delete manifest.layout;
      return Promise.resolve();
    }
    return Promise.resolve().then(function () {
      return LayoutStamp.stamp(manifest.page, { pageStarts: request.pageStarts });
    }).then(function (stamp) {
      if (stamp && typeof stamp === 'object') manifest.layout = stamp; else delete manifest.layout;
    }, function () { delete manifest.layout; });
  }

  function tooLarge(text) {
    var e = new Error(text + ' A document this large could not be opened again, so nothing was written and the file on disk is unchanged. Split it into several documents, or remove material from it, and save again.');
    e.tooLarge = true;
    return e;
  }

  function save(request) {
    var r = request || {};
    var parts = {};
    var assets = {};
    var manifest;
    return invoke('now_iso').then(function (time) {
      manifest = copy(r.manifest);
      delete manifest.workingFormat;
      delete manifest.workingState;
      manifest.modified = time;
      if (!manifest.created) manifest.created = time;
      // Flow, furniture and section furniture share one asset map, named in one pass.
      var texts = [String(r.html == null ? '' : r.html)];
      var slots = [{ kind: 'flow' }];
      var furniture = isObject(r.furniture) ? r.furniture : {};
      FURNITURE_ROLES.forEach(function (role) {
        if (typeof furniture[role.role] === 'string') { texts.push(furniture[role.role]); slots.push({ kind: 'furniture', role: role }); }
      });
      var sf = isObject(r.sectionFurniture) ? r.sectionFurniture : null;
      var sections = isObject(manifest.sections) ? manifest.sections : null;
      if (sf && sections) {
        Object.keys(sections).forEach(function (id) {
          if (!SAFE_SECTION_ID.test(id) || !isObject(sf[id])) return;
          FURNITURE_ROLES.forEach(function (role) {
            if (typeof sf[id][role.role] === 'string') { texts.push(sf[id][role.role]); slots.push({ kind: 'section', id: id, role: role }); }
          });
        });
      }
      return externaliseInto(texts, assets).then(function (out) {
        var declared = {};
        var sectionParts = {};
        var sectionEntries = [];
        out.forEach(function (text, i) {
          var s = slots[i];
          if (s.kind === 'flow') parts[PART] = text;
          else if (s.kind === 'furniture') { parts[s.role.path] = text; declared[s.role.role] = s.role.path; }
          else {
            var file = 'content/sections/' + s.id + '/' + s.role.path.slice(s.role.path.lastIndexOf('/') + 1);
            parts[file] = text;
            (sectionParts[s.id] || (sectionParts[s.id] = {}))[s.role.role] = file;
            sectionEntries.push({ file: file, role: 'section-furniture', section: s.id, furniture: s.role.role });
          }
        });
        var fu = copy(manifest.furniture);
        fu.parts = declared;
        manifest.furniture = fu;
        if (sf && sections) {
          var next = {};
          Object.keys(sections).forEach(function (id) {
            var entry = isObject(sections[id]) ? copy(sections[id]) : sections[id];
            if (isObject(entry)) {
              var ef = isObject(entry.furniture) ? copy(entry.furniture) : null;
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
        return stampLayout(manifest, r).then(function () {
          if (Array.isArray(r.fontRecords)) {
            if (!isObject(manifest.layout)) manifest.layout = {};
            manifest.layout.fonts = r.fontRecords;
          }
          var carried = isObject(r.carried) ? r.carried : {};
          var putBack = {};
          Object.keys(carried).forEach(function (k) { if (!own(parts, k)) { parts[k] = carried[k]; putBack[k] = true; } });
          var carriedAssets = isObject(r.carriedAssets) ? r.carriedAssets : {};
          Object.keys(carriedAssets).forEach(function (k) { if (!own(assets, k)) assets[k] = carriedAssets[k]; });
          var changeList = isObject(r.changes) ? Object.keys(r.changes).map(function (k) { return r.changes[k]; }) : [];
          var wroteChanges = false;
          var wroteComments = false;
          if (changeList.length) { parts[CHANGES_PART] = JSON.stringify({ version: 1, changes: changeList }, null, 2) + '\n'; wroteChanges = true; }
          if (Array.isArray(r.comments) && r.comments.length) { parts[COMMENTS_PART] = JSON.stringify({ version: 1, threads: r.comments }, null, 2) + '\n'; wroteComments = true; }
          var list = [{ file: PART, role: 'flow' }];
          FURNITURE_ROLES.forEach(function (role) { if (declared[role.role]) list.push({ file: role.path, role: role.role }); });
          if (wroteChanges) list.push({ file: CHANGES_PART, role: 'changes' });
          if (wroteComments) list.push({ file: COMMENTS_PART, role: 'comments' });
          sectionEntries.forEach(function (e) { list.push(e); });
          var old = Array.isArray(r.manifest && r.manifest.parts) ? r.manifest.parts : [];
          var listed = {};
          list.forEach(function (e) { listed[e.file] = true; });
          old.forEach(function (e) {
            var file = typeof e === 'string' ? e : (isObject(e) ? e.file : null);
            if (typeof file !== 'string' || listed[file] || !putBack[file]) return;
            if (typeof carried[file] === 'string' && carried[file] !== '') { list.push(e); listed[file] = true; }
          });
          manifest.parts = list;
          var verdict = sizeCheck(manifest, parts, assets);
          if (verdict.level === 'refuse') throw tooLarge(verdict.text);
          var go = verdict.level === 'ask' && typeof r.confirmBig === 'function' ? Promise.resolve(r.confirmBig(verdict)) : Promise.resolve(true);
          return go.then(function (yes) {
            if (yes === false) return false;
            return invoke('save_document', { id: r.path, mime: MIME, manifest: manifest, parts: parts, assets: assets })
              .then(function () { return manifest; });
          });
        });
      });
    });
  }

  // ---- new documents and imports ----------------------------------------------------------------------

  function blank(title) {
    return invoke('now_iso').then(function (time) {
      var manifest = defaultManifest(title || 'Untitled document', time);
      return {
        path: '', name: '', manifest: manifest,
        html: PD().blank({ title: manifest.title, page: manifest.page }),
        furniture: { footer: PD().blankFurniture({ title: 'Footer', pageNumbers: true }) },
        sectionFurniture: {}, comments: [], changes: {}, carried: {}, carriedAssets: {}
      };
    });
  }

  function newLoaded(manifest, html, extra) {
    var out = {
      path: '', name: '', manifest: manifest, html: html, furniture: defaultFurniture(manifest),
      sectionFurniture: {}, comments: [], changes: {}, carried: {}, carriedAssets: {}
    };
    if (extra) Object.keys(extra).forEach(function (k) { out[k] = extra[k]; });
    return out;
  }

  function fromForeignHtml(text, fallbackTitle) {
    var doc = typeof document !== 'undefined' ? document : null;
    if (!doc && typeof DOMParser !== 'undefined') doc = new DOMParser().parseFromString('<!doctype html><body></body>', 'text/html');
    var r = Paste.sanitise(text, doc);
    var holder = doc.createElement('div');
    holder.appendChild(r.fragment);
    var title = r.title || fallbackTitle || 'Untitled document';
    var manifest = defaultManifest(title, '');
    return newLoaded(manifest, PD().fromBody(holder.innerHTML, { title: title }), {
      imported: { remoteImages: r.remoteImages, localImages: r.localImages, refused: r.refused, unsafeLinks: r.unsafeLinks }
    });
  }

  function withoutExtension(name) {
    var base = String(name || '').replace(/^.*[\\/]/, '');
    var dot = base.lastIndexOf('.');
    return dot > 0 ? base.slice(0, dot) : base;
  }

  function plainTextBody(text) {
    return String(text).split(/\n{2,}/).map(function (p) {
      return '<p class="s-body">' + PD().esc(p.trim()) + '</p>';
    }).join('\n');
  }

  function importFile(id, name) {
    return invoke('read_text_file', { id: id }).then(function (text) {
      text = String(text == null ? '' : text);
      var title = withoutExtension(name) || 'Untitled document';
      if (/\.html?$/i.test(name)) {
        var l = fromForeignHtml(text, title);
        l.furniture = defaultFurniture();
        return l;
      }
      if (/\.(md|markdown|mdown)$/i.test(name) && typeof PageMarkdown !== 'undefined' && typeof DocModel !== 'undefined') {
        var model = PageMarkdown.modelFromMarkdown(text, '');
        if (!model.title || model.title === 'Untitled document') model.title = title;
        var manifest = DocModel.toManifest(model, '');
        return newLoaded(manifest, PD().fromBody(DocModel.toFlow(model), { title: model.title }), { furniture: defaultFurniture() });
      }
      var m = defaultManifest(title, '');
      return newLoaded(m, PD().fromBody(plainTextBody(text), { title: title }), { furniture: defaultFurniture() });
    });
  }

  var NOTICE_WORDS = [
    ['remoteImages', 'picture on another server', 'pictures on other servers'],
    ['localImages', 'picture stored beside the file', 'pictures stored beside the file'],
    ['refused', 'part a document cannot hold, such as a script or a form', 'parts a document cannot hold, such as scripts and forms'],
    ['unsafeLinks', 'link that would have run code', 'links that would have run code']
  ];

  function importNotice(name, counts) {
    var c = counts || {};
    var items = [];
    NOTICE_WORDS.forEach(function (w) {
      var n = Number(c[w[0]]) || 0;
      if (n > 0) items.push(n + ' ' + (n === 1 ? w[1] : w[2]));
    });
    return 'Imported ' + name + '.' + (items.length ? ' Left out: ' + items.join(', ') + '.' : '');
  }

  // A part read by address: only addresses of the page's own origin are read.
  function openUrl(url) {
    var here = typeof location !== 'undefined' ? location : null;
    var target;
    try { target = new URL(String(url), here ? here.href : undefined); } catch (e) {
      return Promise.reject(new Error(url + ' could not be read'));
    }
    if (!here || target.protocol !== here.protocol || target.host !== here.host) {
      return Promise.reject(new Error(url + ' is not part of this program, so it was not read'));
    }
    return fetch(target.href).then(function (res) {
      var okFile = target.protocol === 'file:' && res.status === 0;
      if (!res.ok && !okFile) throw new Error(url + ' returned ' + res.status);
      return res.text();
    }, function () { throw new Error(url + ' could not be read'); }).then(function (text) {
      var seg = target.pathname.replace(/\/+$/, '');
      seg = seg.slice(seg.lastIndexOf('/') + 1);
      try { seg = decodeURIComponent(seg); } catch (e) { /* keep it as it is */ }
      var title = withoutExtension(seg) || 'Untitled document';
      var parsed = PD().parse(text);
      if (parsed.hasRegions) {
        var t = PD().titleOf(text);
        if (typeof t === 'string' && t.trim()) title = t.trim();
        var manifest = defaultManifest(title, '');
        return newLoaded(manifest, text);
      }
      return fromForeignHtml(text, title);
    });
  }

  var DocIO = {
    invoke: invoke,
    open: open,
    save: save,
    blank: blank,
    openUrl: openUrl,
    importFile: importFile,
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

  if (typeof window !== 'undefined') window.DocIO = DocIO;
  if (typeof module !== 'undefined') module.exports = DocIO;
})();

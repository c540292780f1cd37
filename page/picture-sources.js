// PictureSources: the source of each picture of the mounted document as the
// editor last read or set it, by element, and copies of the flow made without
// reading or copying the pictures' data.
//
// Reading a picture's source back from the engine costs about what parsing it
// does (20-30 ms for a photo of 4 MB: the engine treats the source as an
// address), and the first undo snapshot and every recovery copy read them all;
// so does giving an element a picture's data, even in a document without a
// window. An element whose source changes loses its entry, and so does every
// picture put (back) into the document, since a source changed while it was
// out of the document was changed where no observer saw it; the changes still
// pending are taken before any entry is handed out.
//
// A raster picture the editor shows (`show`) gets a short address of its bytes
// as its source, which stands for its data wherever the editor reads the
// source: the engine then never handles the data as an address, which it did
// at every load (and sent it to the window's process three times over, about
// 120 ms there for each photo, so the window was busy for seconds after a
// document of photos opened). The addresses are made by the document's own
// window, so they end with it.
(function (root) {
  'use strict';

  // A picture whose data is in its source, or stands for it as a short address.
  const DATA_PICTURE = 'img[src^="data:" i], img[src^="blob:" i]';
  // A picture shown by a short address.
  const SHOWN = 'img[src^="blob:" i]';
  const RASTER = /^data:(image\/(?:png|jpe?g|gif|webp|bmp|avif));base64,/i;
  const ADDRESSES = /blob:[^"'\s<>]+/g;

  let watched = null;
  let watch = null;
  let entries = new WeakMap();
  // The data each short address of the watched document stands for.
  let addresses = new Map();

  function follow(doc) {
    if (doc !== watched) {
      adopt(doc);
      watched = doc;
      const View = doc && doc.defaultView;
      const MO = (View && View.MutationObserver) || root.MutationObserver;
      watch = new MO(drop);
      watch.observe(doc, { attributes: true, attributeFilter: ['src'], childList: true, subtree: true });
      return;
    }
    drop(watch.takeRecords());
  }

  // `doc` is the document being edited from now on (each mount names it): what
  // was known of the one before goes, the data its addresses stood for and the
  // document itself with it, which was otherwise held until the next picture.
  // The new one is watched once it has a picture.
  function adopt(doc) {
    if (doc === watched) return;
    if (watch) watch.disconnect();
    watch = null;
    watched = null;
    entries = new WeakMap();
    addresses = new Map();
  }

  function drop(records) {
    for (const r of records) {
      if (r.type === 'attributes') {
        entries.delete(r.target);
        continue;
      }
      for (const n of Array.from(r.addedNodes)) {
        if (n.nodeType !== 1) continue;
        entries.delete(n);
        for (const img of Array.from(n.getElementsByTagName('img'))) entries.delete(img);
      }
    }
  }

  // { src } for a picture element (a recovery copy keeps the name it gave the
  // picture on it too), read from the element the first time.
  function entry(img) {
    follow(img.ownerDocument);
    let e = entries.get(img);
    if (!e) {
      e = { src: dataOf(img.getAttribute('src') || '') };
      entries.set(img, e);
    }
    return e;
  }

  // What a source read from an element stands for.
  function dataOf(src) {
    return src.startsWith('blob:') && addresses.has(src) ? addresses.get(src) : src;
  }

  // The source of any picture element, its data for one shown by a short
  // address; read from the element once for one of the watched document.
  function source(img) {
    if (img.ownerDocument === watched) return entry(img).src;
    return dataOf(img.getAttribute('src') || '');
  }

  // Markup with the short addresses of the watched document's pictures
  // replaced by the data they stand for (raster data is written as is).
  function resolve(text) {
    if (!addresses.size) return text;
    return String(text).replace(ADDRESSES, (a) => (addresses.has(a) ? addresses.get(a) : a));
  }

  // Puts picture data on `img`, an element of the document being edited: a
  // raster picture's as a short address of its bytes, other data (or data
  // that does not decode) as it is.
  function show(img, data) {
    const address = RASTER.test(data) ? addressFor(img.ownerDocument, data) : null;
    img.setAttribute('src', address || data);
    seed(img, data);
  }

  function addressFor(doc, data) {
    follow(doc);
    // A document without a window loads no picture: its data stays as it is.
    const View = doc.defaultView;
    const Made = View && View.URL && typeof View.URL.createObjectURL === 'function' ? View.URL : null;
    const bytes = Made && View.Blob ? decoded(data.slice(data.indexOf(',') + 1)) : null;
    if (!bytes) return null;
    const address = Made.createObjectURL(new View.Blob([bytes], { type: RASTER.exec(data)[1].toLowerCase() }));
    addresses.set(address, data);
    return address;
  }

  // The bytes of Base64 text, or null when it is not Base64.
  function decoded(text) {
    try {
      if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text);
      const chars = root.atob(text);
      const out = new Uint8Array(chars.length);
      for (let i = 0; i < chars.length; i++) out[i] = chars.charCodeAt(i);
      return out;
    } catch {
      return null;
    }
  }

  // Whether `e` is still the entry of `img` (its source has not changed since).
  function current(img, e) {
    follow(img.ownerDocument);
    return entries.get(img) === e;
  }

  // The source the editor has just set on `img` itself.
  function seed(img, src) {
    follow(img.ownerDocument);
    entries.set(img, { src });
  }

  // A copy of `node` in the document `doc` (one without a window, where no
  // picture loads), in which each picture with data that `sourceFor(img)`
  // gives a new source (a string) is made anew with it. Only the elements on
  // the way to such a picture are copied one by one.
  function copy(node, doc, sourceFor) {
    if (node.nodeType !== 1) return doc.importNode(node, true);
    const picture = node.matches(DATA_PICTURE);
    if (!picture && !node.querySelector(DATA_PICTURE)) return doc.importNode(node, true);
    let given = picture ? sourceFor(node) : null;
    // A picture shown by a short address that is given nothing keeps its data:
    // the address ends with the document being edited.
    if (typeof given !== 'string' && picture && node.matches(SHOWN)) given = dataOf(node.getAttribute('src') || '');
    let out;
    if (typeof given === 'string') {
      out = doc.createElementNS(node.namespaceURI, node.prefix ? node.prefix + ':' + node.localName : node.localName);
      for (const a of Array.from(node.attributes)) {
        if (a.namespaceURI === null && a.localName === 'src') out.setAttribute('src', given);
        else out.setAttributeNS(a.namespaceURI, a.name, a.value);
      }
    } else {
      out = doc.importNode(node, false);
    }
    for (let c = node.firstChild; c; c = c.nextSibling) out.appendChild(copy(c, doc, sourceFor));
    return out;
  }

  // Whether markup holds `src` as it is in an attribute: a source with a
  // character the writer escapes there keeps its place in a marked copy.
  function writtenAsIs(src) {
    return !/[&"<>\u00a0]/.test(src);
  }

  // The stand-in of a picture's data in a marked copy: a token drawn for this
  // page, which no document holds, and the picture's number.
  const MARK = 'ruvivudod-picture-' + Math.random().toString(36).slice(2) + '-';
  const MARKS = new RegExp(MARK + '(\\d+)\\.', 'g');
  let inert = null;

  // A copy of `node` in a document without a window, each picture's data
  // (written as it is) standing in as a mark: { copy, sources, shown, mark(k),
  // restore }. `sources` are the data in order, `shown` the short address each
  // one is shown by (or null), good while the document lives, `mark(k)` the
  // k-th one's mark, and
  // `restore(text)` gives a markup written from the copy its pictures' data
  // back. Cloning the flow in the document itself parsed and loaded every
  // picture again (a save of 30 photos spent over a second on it) and writing
  // its markup read each one.
  function markedCopy(node) {
    if (!inert) inert = root.document.implementation.createHTMLDocument('');
    const sources = [];
    const shown = [];
    const out = copy(node, inert, (img) => {
      const src = entry(img).src;
      if (!writtenAsIs(src)) return null;
      sources.push(src);
      const own = img.matches(SHOWN) ? img.getAttribute('src') : null;
      shown.push(own && addresses.get(own) === src ? own : null);
      return mark(sources.length - 1);
    });
    const restore = (text) => {
      if (!sources.length) return text;
      return String(text).replace(MARKS, (whole, n) => (Number(n) < sources.length ? sources[Number(n)] : whole));
    };
    return { copy: out, sources, shown, mark, restore };
  }

  function mark(k) {
    return MARK + k + '.';
  }

  const PictureSources = { adopt, entry, current, seed, show, source, resolve, copy, markedCopy, DATA_PICTURE, SHOWN };

  root.PictureSources = PictureSources;
  if (typeof module !== 'undefined' && module.exports) module.exports = PictureSources;
})(typeof window !== 'undefined' ? window : globalThis);

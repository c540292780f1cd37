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
//
// Once screen copies are on (`screenCopies`), a large raster picture of the
// flow is then shown by a copy of it made for the screen: as many pixels as it
// is drawn wide at the largest zoom, an exact fraction of the original in both
// directions, so its shape, and so every line and page, stays as it was. The
// engine then keeps and decodes the copy, not the photo (48 MB decoded for a
// photo of 4000 by 3000, and its bytes held twice), and the copy's address
// stands for the original's data as the first address did. An address given
// up for a copy is `retired`: markup that still names it (an undo step) is
// given the copy's (`live`), and `naturalSize` tells the original's size.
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
  // The bytes each short address was made of, while no copy has replaced it.
  let blobs = new Map();
  // The address of the screen copy that replaced a retired one.
  let retired = new Map();
  // The original's { width, height } of each screen copy's address, and the
  // copy's own.
  let copied = new Map();
  // Screen copies: whether they are made (`screenCopies`), the pictures that
  // wait for one, and the worker that makes them with its answers pending.
  let screen = null;
  let waiting = new Set();
  let copyTimer = 0;
  let copying = false;
  let worker = null;
  let workerIdle = 0;
  let asked = 0;
  const answers = new Map();

  function follow(doc) {
    if (doc !== watched) {
      adopt(doc);
      watched = doc;
      const View = doc && doc.defaultView;
      const MO = (View && View.MutationObserver) || root.MutationObserver;
      watch = new MO(drop);
      watch.observe(doc, { attributes: true, attributeFilter: ['src', 'style', 'width', 'height'], childList: true, subtree: true });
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
    blobs = new Map();
    retired = new Map();
    copied = new Map();
    waiting = new Set();
  }

  function drop(records) {
    for (const r of records) {
      if (r.type === 'attributes') {
        if (r.attributeName === 'src') entries.delete(r.target);
        // A picture shown by a screen copy and drawn at another size may
        // want a larger copy, or its original.
        else if (copied.has(r.target.getAttribute('src'))) wantCopy(r.target);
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
    if (address) wantCopy(img);
  }

  // Gives `img` the source `address` in place of the one it has, keeping its
  // entry: what the editor knows of its data (and a recovery copy's name for
  // it) is unchanged.
  function reshow(img, address) {
    const e = entry(img);
    img.setAttribute('src', address);
    follow(img.ownerDocument);
    entries.set(img, e);
  }

  // ---- screen copies ---------------------------------------------------------

  // JPEG stays JPEG; PNG and BMP are copied as PNG, which keeps what is
  // transparent. The kinds that may move (GIF, WebP, AVIF, and a PNG that
  // holds frames) keep their own.
  const COPIED_KINDS = /^image\/(?:jpe?g|png|bmp)$/;
  // A picture is copied once its copy would have at most a quarter of its
  // pixels: `copySize` divides both sides by a whole number of at least 2.
  const LEAST_DIVISOR = 2;
  // A picture larger than this is never decoded to be copied (400 MB of
  // pixels): the engine decodes it only where it is drawn, as before.
  const MOST_COPIED_PIXELS = 100e6;
  // Quiet after the last picture shown before copies are made, so a document
  // being opened is laid out and painted first.
  const COPY_DELAY_MS = 400;
  // The worker that makes copies ends after this long with nothing to copy:
  // the pictures it was handed are held until it does.
  const WORKER_IDLE_MS = 2000;

  // Screen copies on (`options` { cover, worker, wanted }) or off (null):
  // `cover()` the device pixels a CSS pixel can take at the largest zoom,
  // `worker` the worker script's address, `wanted()` whether copies are made
  // now (not in a conversion, which shows nothing).
  function screenCopies(options) {
    const Worker = root.Worker;
    screen = options && typeof Worker === 'function' && typeof options.cover === 'function' ? options : null;
    if (!screen) {
      waiting = new Set();
      endWorker();
    }
  }

  // The size of a copy at least `least` pixels wide of a picture of `width`
  // by `height`: both divided by the largest whole number (2 or more) that
  // divides both and leaves it that wide, or null when none does (or the
  // picture is too large to decode for it).
  function copySize(width, height, least) {
    if (!(width > 0 && height > 0 && least > 0) || width * height > MOST_COPIED_PIXELS) return null;
    for (let k = Math.floor(width / least); k >= LEAST_DIVISOR; k--) {
      if (width % k === 0 && height % k === 0) return { width: width / k, height: height / k };
    }
    return null;
  }

  // Only the flow's pictures are copied: the page furniture is drawn anew
  // from markup of its own.
  function inFlow(img) {
    return Boolean(img.closest('#flow'));
  }

  function wantCopy(img) {
    if (!screen || img.ownerDocument !== watched || !inFlow(img)) return;
    waiting.add(img);
    clearTimeout(copyTimer);
    copyTimer = copying ? 0 : setTimeout(nextCopy, COPY_DELAY_MS);
  }

  function nextCopy() {
    copyTimer = 0;
    if (!screen || copying) return;
    if (!screen.wanted()) {
      waiting = new Set();
      return;
    }
    for (const img of waiting) {
      waiting.delete(img);
      const job = copyJob(img);
      if (!job) continue;
      copying = true;
      makeCopy(job).catch(() => null).then(() => {
        copying = false;
        copyTimer = setTimeout(nextCopy, 0);
      });
      return;
    }
    idleWorker();
  }

  // What copying `img` takes, or null when it is not copied: it is gone, not
  // laid out, not loaded yet (it is asked for again once it has), small, or
  // shown by a copy large enough. A picture shown by a copy that is now drawn
  // wider than the copy covers is copied again from its original, or shown by
  // the original when it is drawn near its own size.
  function copyJob(img) {
    const doc = img.ownerDocument;
    const shown = img.getAttribute('src') || '';
    const original = copied.get(shown);
    if (doc !== watched || !img.isConnected || !(original || blobs.has(shown))) return null;
    if (!img.complete) {
      img.addEventListener('load', () => wantCopy(img), { once: true });
      return null;
    }
    const drawn = img.offsetWidth;
    if (!drawn) return null;
    const least = Math.ceil(drawn * screen.cover());
    if (original && original.copy.width >= least) return null;
    const width = original ? original.width : img.naturalWidth;
    const height = original ? original.height : img.naturalHeight;
    const data = addresses.get(shown);
    const size = copySize(width, height, least);
    if (!size) {
      if (original) {
        const full = addressFor(doc, data);
        if (full) replace(doc, shown, full);
      }
      return null;
    }
    const blob = original ? blobOf(doc.defaultView, data) : blobs.get(shown);
    if (!blob || !COPIED_KINDS.test(blob.type) || moves(data)) return null;
    return { doc, shown, blob, size, width, height };
  }

  // Whether PNG data holds frames: its animation chunk comes before the first
  // image data, in the first few kilobytes.
  function moves(data) {
    if (!/^data:image\/png;/i.test(data)) return false;
    const at = data.indexOf(',') + 1;
    let head = '';
    try {
      head = PageText.toBinary(data.slice(at, at + 4096));
    } catch {
      return false;
    }
    const frames = head.indexOf('acTL');
    const image = head.indexOf('IDAT');
    return frames >= 0 && (image < 0 || frames < image);
  }

  // Asks the worker for the copy of `job`, and shows it once the engine has
  // it at the size asked.
  async function makeCopy(job) {
    const made = await askWorker(job.blob, job.size, /^image\/jpe?g$/.test(job.blob.type) ? 'image/jpeg' : 'image/png');
    const View = job.doc.defaultView;
    if (!made || !View || job.doc !== watched) return;
    const address = View.URL.createObjectURL(made);
    // Loaded, not decoded: the engine decodes a picture only once it is drawn.
    const probe = new View.Image();
    const loaded = new Promise((done) => {
      probe.onload = () => done(true);
      probe.onerror = () => done(false);
    });
    probe.src = address;
    const fits = (await loaded) && probe.naturalWidth === job.size.width && probe.naturalHeight === job.size.height;
    if (!fits || job.doc !== watched || !addresses.has(job.shown)) {
      View.URL.revokeObjectURL(address);
      return;
    }
    addresses.set(address, addresses.get(job.shown));
    copied.set(address, { width: job.width, height: job.height, copy: job.size });
    replace(job.doc, job.shown, address);
  }

  // Every picture of the flow shown by `from` is shown by `to`, and `from`
  // is given up: markup naming it is given `to` (`live`). Its bytes go once
  // no picture outside the flow shows it either.
  function replace(doc, from, to) {
    let kept = false;
    for (const img of Array.from(doc.querySelectorAll('img'))) {
      if (img.getAttribute('src') !== from) continue;
      if (inFlow(img)) reshow(img, to);
      else kept = true;
    }
    retired.set(from, to);
    if (kept) return;
    blobs.delete(from);
    doc.defaultView.URL.revokeObjectURL(from);
  }

  function askWorker(bytes, size, type) {
    if (!worker) {
      worker = new root.Worker(screen.worker);
      worker.onmessage = (e) => {
        const m = e.data || {};
        const done = answers.get(m.id);
        answers.delete(m.id);
        if (done) done(m.copy || null);
      };
      worker.onerror = () => endWorker();
    }
    clearTimeout(workerIdle);
    asked += 1;
    const id = asked;
    return new Promise((done) => {
      answers.set(id, done);
      worker.postMessage({ id, bytes, width: size.width, height: size.height, type });
    });
  }

  function idleWorker() {
    clearTimeout(workerIdle);
    if (worker) workerIdle = setTimeout(endWorker, WORKER_IDLE_MS);
  }

  function endWorker() {
    clearTimeout(workerIdle);
    if (worker) worker.terminate();
    worker = null;
    for (const done of answers.values()) done(null);
    answers.clear();
  }

  // Markup with each retired address given the one that replaced it.
  function live(text) {
    if (!retired.size) return text;
    return String(text).replace(ADDRESSES, (a) => {
      let to = a;
      for (let hops = 0; retired.has(to) && hops < retired.size; hops++) to = retired.get(to);
      return to;
    });
  }

  // The { width, height } of the picture `img` shows: its original's when it
  // is shown by a screen copy.
  function naturalSize(img) {
    const original = copied.get(img.getAttribute('src') || '');
    return original ? { width: original.width, height: original.height } : { width: img.naturalWidth || 0, height: img.naturalHeight || 0 };
  }

  // Shows the originals in place of the screen copies (for the printer):
  // resolves, once the engine has them all, with a function that shows the
  // copies again.
  async function atFullSize(doc) {
    const View = doc && doc.defaultView;
    if (!View || doc !== watched) return () => {};
    const swapped = [];
    const made = new Map();
    for (const img of Array.from(doc.querySelectorAll('img'))) {
      const shown = img.getAttribute('src') || '';
      if (!copied.has(shown)) continue;
      if (!made.has(shown)) made.set(shown, addressFor(doc, addresses.get(shown)));
      const full = made.get(shown);
      if (!full) continue;
      reshow(img, full);
      swapped.push(img);
    }
    await Promise.all(swapped.map((img) => img.decode().catch(() => null)));
    return () => {
      if (doc !== watched) return;
      made.forEach((full, shown) => { if (full) replace(doc, full, shown); });
    };
  }

  function addressFor(doc, data) {
    follow(doc);
    // A document without a window loads no picture: its data stays as it is.
    const View = doc.defaultView;
    const Made = View && View.URL && typeof View.URL.createObjectURL === 'function' ? View.URL : null;
    const blob = Made ? blobOf(View, data) : null;
    if (!blob) return null;
    const address = Made.createObjectURL(blob);
    addresses.set(address, data);
    blobs.set(address, blob);
    return address;
  }

  // The bytes of raster picture data as a Blob of `View`, or null.
  function blobOf(View, data) {
    const bytes = View.Blob ? decoded(data.slice(data.indexOf(',') + 1)) : null;
    return bytes ? new View.Blob([bytes], { type: RASTER.exec(data)[1].toLowerCase() }) : null;
  }

  // The bytes of Base64 text, or null when it is not Base64.
  function decoded(text) {
    try {
      return PageText.toBytes(text);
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

  const PictureSources = {
    adopt, entry, current, seed, show, source, resolve, copy, markedCopy,
    screenCopies, copySize, live, naturalSize, atFullSize, DATA_PICTURE, SHOWN,
  };

  root.PictureSources = PictureSources;
  if (typeof module !== 'undefined' && module.exports) module.exports = PictureSources;
})(typeof window !== 'undefined' ? window : globalThis);

/* ClipboardImages: reads the picture files of a clipboard or drag transfer as data
 * URLs. It holds no policy: sizes, notices and placing are the caller's. */
(function (root) {
  'use strict';

  function readAsDataUrl(Reader, file) {
    return new Promise((resolve) => {
      let r;
      try { r = new Reader(); } catch { resolve(null); return; }
      r.onload = function () { resolve(typeof r.result === 'string' ? r.result : null); };
      r.onerror = function () { resolve(null); };
      r.onabort = function () { resolve(null); };
      try { r.readAsDataURL(file); } catch { resolve(null); }
    });
  }

  function imagesFrom(transfer, options) {
    const o = options || {};
    const Reader = o.FileReader || (typeof FileReader !== 'undefined' ? FileReader : null);
    if (!transfer || !Reader) return Promise.resolve([]);
    const seen = new Set();
    const files = [];
    function take(f) {
      if (!f || seen.has(f)) return;
      if (String(f.type || '').indexOf('image/') !== 0) return;
      seen.add(f);
      files.push(f);
    }
    const list = transfer.files || [];
    for (let i = 0; i < list.length; i++) take(list[i]);
    const items = transfer.items || [];
    for (let k = 0; k < items.length; k++) {
      const it = items[k];
      if (!it || it.kind !== 'file' || typeof it.getAsFile !== 'function') continue;
      let f = null;
      try { f = it.getAsFile(); } catch { f = null; }
      take(f);
    }
    return Promise.all(files.map((f) => { return readAsDataUrl(Reader, f); })).then((urls) => {
      const out = [];
      const urlsSeen = new Set();
      urls.forEach((url, idx) => {
        if (!url || urlsSeen.has(url)) return;
        urlsSeen.add(url);
        const f = files[idx];
        out.push({ dataUrl: url, name: f.name || '', type: f.type || '', bytes: Number(f.size) || 0 });
      });
      return out;
    });
  }

  const ClipboardImages = { imagesFrom: imagesFrom };
  root.ClipboardImages = ClipboardImages;
  if (typeof module !== 'undefined' && module.exports) module.exports = ClipboardImages;
})(typeof window !== 'undefined' ? window : globalThis);

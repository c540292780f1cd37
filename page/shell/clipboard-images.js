/* ClipboardImages: reads the picture files of a clipboard or drag transfer as data
 * URLs. It holds no policy: sizes, notices and placing are the caller's. */
(function () {
  'use strict';

  function readAsDataUrl(Reader, file) {
    return new Promise(function (resolve) {
      var r;
      try { r = new Reader(); } catch (e) { resolve(null); return; }
      r.onload = function () { resolve(typeof r.result === 'string' ? r.result : null); };
      r.onerror = function () { resolve(null); };
      r.onabort = function () { resolve(null); };
      try { r.readAsDataURL(file); } catch (e) { resolve(null); }
    });
  }

  function imagesFrom(transfer, options) {
    var o = options || {};
    var Reader = o.FileReader || (typeof FileReader !== 'undefined' ? FileReader : null);
    if (!transfer || !Reader) return Promise.resolve([]);
    var seen = new Set();
    var files = [];
    function take(f) {
      if (!f || seen.has(f)) return;
      if (String(f.type || '').indexOf('image/') !== 0) return;
      seen.add(f);
      files.push(f);
    }
    var list = transfer.files || [];
    for (var i = 0; i < list.length; i++) take(list[i]);
    var items = transfer.items || [];
    for (var k = 0; k < items.length; k++) {
      var it = items[k];
      if (!it || it.kind !== 'file' || typeof it.getAsFile !== 'function') continue;
      var f = null;
      try { f = it.getAsFile(); } catch (e) { f = null; }
      take(f);
    }
    return Promise.all(files.map(function (f) { return readAsDataUrl(Reader, f); })).then(function (urls) {
      var out = [];
      var urlsSeen = new Set();
      urls.forEach(function (url, idx) {
        if (!url || urlsSeen.has(url)) return;
        urlsSeen.add(url);
        var f = files[idx];
        out.push({ dataUrl: url, name: f.name || '', type: f.type || '', bytes: Number(f.size) || 0 });
      });
      return out;
    });
  }

  var ClipboardImages = { imagesFrom: imagesFrom };
  if (typeof window !== 'undefined') window.ClipboardImages = ClipboardImages;
  if (typeof module !== 'undefined') module.exports = ClipboardImages;
})();

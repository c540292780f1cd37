// Makes the copy of a picture the editor shows on screen: the picture's bytes
// decoded once and drawn at the size asked, away from the page's own thread
// (a photo of 12 megapixels takes 100-200 ms to decode).
//
// Asked { id, bytes (a Blob), width, height, type }; answers { id, copy (a
// Blob) } or { id, failed } when the picture does not decode or the engine
// cannot draw it.
(function (root) {
  'use strict';

  root.addEventListener('message', async (e) => {
    const { id, bytes, width, height, type } = e.data || {};
    try {
      const bitmap = await root.createImageBitmap(bytes, { resizeWidth: width, resizeHeight: height, resizeQuality: 'high' });
      const canvas = new root.OffscreenCanvas(width, height);
      canvas.getContext('2d').drawImage(bitmap, 0, 0);
      bitmap.close();
      const copy = await canvas.convertToBlob(type === 'image/jpeg' ? { type, quality: 0.92 } : { type: 'image/png' });
      // Its pixels go now, not whenever the collector next runs: it does
      // not count them, and 30 photos left 360 MB behind.
      canvas.width = 0;
      canvas.height = 0;
      root.postMessage({ id, copy });
    } catch (err) {
      root.postMessage({ id, failed: String((err && err.message) || err) });
    }
  });
})(typeof window !== 'undefined' ? window : globalThis);

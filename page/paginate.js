// Paginate: laying the flow out into pages.
// Least form; the pagination issue brings the whole module. Only the page
// geometry is real here.
(function () {
  'use strict';

  const PX_PER_MM = 96 / 25.4;
  const PAPERS = { A4: [210, 297], Letter: [215.9, 279.4], Legal: [215.9, 355.6], A5: [148, 210], Tabloid: [279.4, 431.8] };

  // The page geometry in CSS pixels (96 per inch) of a manifest's page record.
  function geometry(page) {
    page = page || {};
    let [wMm, hMm] = PAPERS[page.size] || PAPERS.A4;
    if (page.size === 'Custom' && page.widthMm > 0 && page.heightMm > 0) [wMm, hMm] = [page.widthMm, page.heightMm];
    if (page.orientation === 'landscape') [wMm, hMm] = [hMm, wMm];
    const raw = Array.isArray(page.margins) ? page.margins : [];
    const mm = [0, 1, 2, 3].map((i) => {
      const n = Number(raw[i]);
      if (raw[i] === undefined || raw[i] === null || !Number.isFinite(n)) return 25;
      return Math.max(0, n);
    });
    // Two opposite margins take at most four fifths of the paper.
    const fit = (a, b, across) => {
      const sum = a + b;
      return sum > across * 0.8 ? [a * across * 0.8 / sum, b * across * 0.8 / sum] : [a, b];
    };
    [mm[0], mm[2]] = fit(mm[0], mm[2], hMm);
    [mm[3], mm[1]] = fit(mm[3], mm[1], wMm);
    const width = wMm * PX_PER_MM;
    const height = hMm * PX_PER_MM;
    const [top, right, bottom, left] = mm.map((m) => m * PX_PER_MM);
    return {
      width, height, top, right, bottom, left,
      marginTop: top, marginBottom: bottom,
      contentWidth: width - left - right, contentHeight: height - top - bottom,
      size: page.size || 'A4', orientation: page.orientation || 'portrait',
      marginsMm: mm, widthMm: wMm, heightMm: hMm,
    };
  }

  const Paginate = {
    geometry,
    useDocument() {},
    normalise() {},
    saveCaret: () => null,
    restoreCaret() {},
    nodeAt: () => null,
    keepWithNext: (block) => Boolean(block && (/^H[1-6]$/.test(block.tagName) ||
      (block.classList && (block.classList.contains('s-title') || block.classList.contains('s-subtitle'))) ||
      (block.hasAttribute && block.hasAttribute('data-keep-with-next')))),
  };
  window.Paginate = Paginate;
  if (typeof module !== 'undefined') module.exports = Paginate;
})();

// PageCharts: charts drawn in the document. This build draws none: it knows
// no chart type, a chart keeps the picture it was saved with, and a chart
// description comes back as it went in.
(function (root) {
  'use strict';

  const PageCharts = {
    TYPES: [],
    TYPE_NAMES: {},
    // The longest text a Word chart gets.
    WORD_TEXT: 255,
    // A chart description, cleaned; as it is.
    normalise: (chart) => chart,
    // The example data a new chart of a type starts with: none.
    sample: () => null,
    seriesOf: () => [],
    // The size a chart element is drawn at, in CSS px.
    sizeOf: () => ({ width: 560, height: 300 }),
    // A chart's drawing as SVG text: none.
    toSvg: () => '',
    // A chart as a Word file keeps it: none.
    wordChart: () => null,
    // The texts a Word file would cut: none.
    wordCuts: () => [],
  };

  root.PageCharts = PageCharts;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageCharts;
})(typeof window !== 'undefined' ? window : globalThis);

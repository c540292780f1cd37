// The module's public surface, published as the page's global DocModel.

const DocModel = Object.freeze({
  STYLES: STYLES,
  crop: Object.freeze(crop),
  fillPreviews: fillPreviews,
  imgTags: imgTags,
  nearestLanguage: nearestLanguage,
  wordLanguage: wordLanguage,
  scriptLanguagesOf: scriptLanguagesOf,
  lineNumbersOf: lineNumbersOf,
  sectionDirectionOf: sectionDirectionOf,
  protectionOf: protectionOf,
  settingsOf: settingsOf,
  tableStylesOf: tableStylesOf,
  widowDefaultOf: widowDefaultOf,
  citePrint: citePrint,
  bibPrint: bibPrint,
  citeFits: citeFits,
  keptBibliography: keptBibliography,
  fromFlow: fromFlow,
  toFlow: toFlow,
  toManifest: toManifest,
  bodyLook: bodyLook,
  styleCss: styleCss,
  looksOfCss: looksOfCss,
  furnitureFromModel: furnitureFromModel,
  furnitureToModel: furnitureToModel,
  sectionFurnitureFromModel: sectionFurnitureFromModel,
  reviewOf: reviewOf,
  runsOf: runsOf,
  hex: hex,
  esc: esc,
  styleByName: styleByName,
  styleForClass: styleForClass,
});

root.DocModel = DocModel;
if (typeof module !== 'undefined' && module.exports) module.exports = DocModel;

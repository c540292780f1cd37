// Commands: the one place that knows how an edit of the document flow is made. Callers
// (ribbon, keys, context menu, dialogs) say what they want; an operation changes the
// flow's markup in the format's own vocabulary and returns a result. It records no undo
// step, marks nothing modified, lays nothing out and shows no message: the edit wrapper
// does that around each call, and callers word what the person is told.
//
// Block work is done on the elements directly; inline marks go through the engine's
// editing commands, kept behind `inline` and `engineState` (commands/marks.js) so that
// everything else runs (and is tested) without an engine.
//
// Its operations live in the files of page/commands/, one a section of the layer, each
// a page module loaded before this one (the flow and the selection first); this file
// puts them together as the one object callers use.
(function (root) {
  'use strict';

  const { BLOCK_STYLES, blockOf, init, selectedBlocks, selectedCells } = root.CommandsFlow || require('./flow.js');
  const { align, applyStyle, blocksHave, currentStyle, firstLine, indent, keepTogether, keepWithNext, lineHeight,
    spaceAfter } = root.CommandsStyles || require('./styles.js');
  const { bold, clearFormat, copyFormat, fontFamily, fontSize, highlight, italic, pasteFormat, strike, subscript,
    superscript, textColour, underline } = root.CommandsMarks || require('./marks.js');
  const { liftItem, nestItem, numbering, tabKey, toggleList } = root.CommandsLists || require('./lists.js');
  const { selectAll, selectSimilar, wordCount } = root.CommandsSelecting || require('./selecting.js');
  const { insertAccordion, insertBlock, insertCard, insertChart, insertEquation, insertGallery, insertImage,
    insertPageBreak, insertRule, insertTable, insertTextBox, setAlt, setChart, setEquation,
    textBoxOf } = root.CommandsInsert || require('./insert.js');
  const { columnsAtSelection, insertColumns, insertSidebar, removeColumns, setColumns,
    setSidebar } = root.CommandsColumns || require('./columns.js');
  const { anchorName, insertAnchor, insertBadge, insertButton, insertDate, insertFootnote, insertLink,
    refreshFields } = root.CommandsInline || require('./inline.js');
  const { addToCitation, citationGroupText, citationKeys, citationLocators, citationPart, insertCitation,
    refreshCitations, removeFromCitation, setCitationLocator } = root.CommandsCitations || require('./citations.js');
  const Commands = {
    init: init,
    BLOCK_STYLES: BLOCK_STYLES,
    blockOf: blockOf,
    selectedBlocks: selectedBlocks,
    selectedCells: selectedCells,
    // block styles and paragraph formatting
    applyStyle: applyStyle,
    currentStyle: currentStyle,
    align: align,
    lineHeight: lineHeight,
    spaceAfter: spaceAfter,
    firstLine: firstLine,
    indent: indent,
    keepWithNext: keepWithNext,
    keepTogether: keepTogether,
    blocksHave: blocksHave,
    // character formatting and the format painter's copy and paint
    bold: bold,
    italic: italic,
    underline: underline,
    strike: strike,
    superscript: superscript,
    subscript: subscript,
    textColour: textColour,
    highlight: highlight,
    clearFormat: clearFormat,
    fontFamily: fontFamily,
    fontSize: fontSize,
    copyFormat: copyFormat,
    pasteFormat: pasteFormat,
    // lists and the Tab key
    toggleList: toggleList,
    numbering: numbering,
    nestItem: nestItem,
    liftItem: liftItem,
    tabKey: tabKey,
    // selecting and counting
    selectAll: selectAll,
    selectSimilar: selectSimilar,
    wordCount: wordCount,
    // inserting blocks, units and page breaks
    insertBlock: insertBlock,
    insertImage: insertImage,
    setAlt: setAlt,
    insertTable: insertTable,
    insertRule: insertRule,
    insertCard: insertCard,
    insertAccordion: insertAccordion,
    insertGallery: insertGallery,
    insertEquation: insertEquation,
    setEquation: setEquation,
    insertChart: insertChart,
    setChart: setChart,
    insertTextBox: insertTextBox,
    textBoxOf: textBoxOf,
    insertPageBreak: insertPageBreak,
    // columns and sidebars
    insertColumns: insertColumns,
    setColumns: setColumns,
    insertSidebar: insertSidebar,
    setSidebar: setSidebar,
    removeColumns: removeColumns,
    columnsAtSelection: columnsAtSelection,
    // inline insertions, links, dates and notes
    insertBadge: insertBadge,
    insertButton: insertButton,
    anchorName: anchorName,
    insertAnchor: insertAnchor,
    insertLink: insertLink,
    insertDate: insertDate,
    refreshFields: refreshFields,
    insertFootnote: insertFootnote,
    // citation fields
    insertCitation: insertCitation,
    citationKeys: citationKeys,
    citationPart: citationPart,
    citationGroupText: citationGroupText,
    citationLocators: citationLocators,
    setCitationLocator: setCitationLocator,
    addToCitation: addToCitation,
    removeFromCitation: removeFromCitation,
    refreshCitations: refreshCitations,
  };

  root.Commands = Commands;
  if (typeof module !== 'undefined' && module.exports) module.exports = Commands;
})(typeof window !== 'undefined' ? window : globalThis);

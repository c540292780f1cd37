// The tabs that follow the caret into an object: Table (rows, columns, cells,
// deletion through the table module), Text box (its wrap, its deletion) and
// Picture (width, wrap, place, uncrop, order in a gallery, deletion). Every
// control is an edit: one undo step, refused in a locked form.
(function (root) {
  'use strict';

  const { state, toast } = EditorContext;

  // Pure decisions, free of the page so they can be tested on their own.
  const ObjectTabs = (function () {
    // The distances kept free round an object given a new wrap, [top, bottom,
    // left, right] in pixels.
    const DISTANCES = {
      square: [0, 0, 12, 12],
      'top-bottom': [6, 6, 0, 0],
      behind: [0, 0, 0, 0],
      front: [0, 0, 0, 0],
    };

    // Where an in-line picture was put by its side margins (as computed style
    // or inline style gives them): "left", "right" or ''.
    function placeOf(marginLeft, marginRight) {
      if (marginLeft === '0px' && marginRight === 'auto') return 'left';
      if (marginLeft === 'auto' && marginRight === '0px') return 'right';
      return '';
    }

    // The side margins that put an in-line picture at `where`; null margins
    // are removed (the document's styles centre it).
    function marginsFor(where) {
      if (where === 'center') return { left: null, right: null };
      return { left: where === 'left' ? '0' : 'auto', right: where === 'right' ? '0' : 'auto' };
    }

    // A wrap record for `mode`: the noted record with its mode changed, or a
    // new one aligned at `align`.
    function wrapRecord(noted, mode, align) {
      if (noted) return Object.assign({}, noted, { mode });
      return {
        mode, side: '', dist: DISTANCES[mode].slice(),
        h: { from: 'column', align, offset: 0 }, v: { from: 'paragraph', align: '', offset: 0 }, extra: '',
      };
    }

    function pictureWrap(noted, mode, placed) {
      return wrapRecord(noted, mode, placed || (mode === 'square' ? 'left' : 'center'));
    }

    function boxWrap(noted, mode) {
      return wrapRecord(noted, mode, 'right');
    }

    // The whole picture again at the scale its cropped part was drawn at.
    // `pic`: { width (style width), aspect (style aspect ratio), height (style
    // height), w, h (drawn pixels) }; `crop`: [left, top, right, bottom] in
    // thousandths of a percent. Answers the style values to set, each null to
    // leave, or null when the cuts leave nothing of the picture (a width
    // divided by a share of 0 or less would be Infinity or negative).
    function uncropSizes(pic, crop) {
      const kw = 1 - (crop[0] + crop[2]) / 100000;
      const kh = 1 - (crop[1] + crop[3]) / 100000;
      if (!(kw > 0) || !(kh > 0)) return null;
      const out = { width: null, aspect: null, height: null };
      const pct = /^\s*(-?\d+(?:\.\d+)?)%\s*$/.exec(pic.width || '');
      if (pct) out.width = Math.round(parseFloat(pct[1]) / kw * 100) / 100 + '%';
      else if (pic.w > 0) out.width = Math.round(pic.w / kw) + 'px';
      if (pic.aspect && pic.aspect !== 'auto' && pic.w > 0 && pic.h > 0) {
        out.aspect = Math.round(pic.w / kw) + ' / ' + Math.round(pic.h / kh);
      } else if (/px\s*$/.test(pic.height || '') && pic.h > 0) {
        out.height = Math.round(pic.h / kh) + 'px';
      }
      return out;
    }

    return { DISTANCES, placeOf, marginsFor, pictureWrap, boxWrap, uncropSizes };
  })();

  const NOT_IN_TABLE = 'Put the caret in a table first.';

  function objectSelection() {
    const win = state.doc && state.doc.defaultView;
    const sel = win && win.getSelection();
    return sel && sel.rangeCount ? sel : null;
  }

  function elementOfNode(node) {
    return node && node.nodeType !== 1 ? node.parentElement : node;
  }

  // ---- the picture to act on ---------------------------------------------------

  // The picture the Picture tab acts on: the picked one, else the first in the
  // selected blocks. Never simply the first of the document.
  function selectedImage() {
    const picked = EditorCaret.pickedImage();
    if (picked) return picked;
    for (const b of Commands.selectedBlocks()) {
      if (b.tagName === 'IMG') return b;
      const img = b.querySelector('img');
      if (img) return img;
    }
    return null;
  }

  // ---- Table -------------------------------------------------------------------

  function tableOp(what, where) {
    const sel = objectSelection();
    const anchor = elementOfNode(sel && sel.anchorNode);
    const cell = anchor ? anchor.closest('td, th') : null;
    const table = cell ? cell.closest('table') : null;
    if (!table || !EditorRibbonState.inFlow(table)) {
      toast(NOT_IN_TABLE);
      return;
    }
    let answer = null;
    switch (what) {
      case 'row': PageTables.insertRow(table, cell, where > 0); break;
      case 'col': PageTables.insertColumn(table, cell, where > 0); break;
      case 'delrow': PageTables.deleteRow(table, cell); break;
      case 'delcol': PageTables.deleteColumn(table, cell); break;
      case 'merge': {
        const focus = elementOfNode(sel.focusNode);
        const other = focus ? focus.closest('td, th') : null;
        answer = PageTables.merge(table, cell, other && other.closest('table') === table ? other : cell);
        break;
      }
      case 'split': answer = PageTables.split(table, cell); break;
      case 'header': answer = PageTables.toggleHeader(table); break;
      case 'deltable':
        table.remove();
        EditorRibbonState.setContext('');
        break;
      default: return;
    }
    if (answer && !answer.ok) toast(answer.message);
  }

  // ---- Text box ----------------------------------------------------------------

  // The text box at or above a node inside the flow (a text node counts as its
  // parent), or null: the command layer's rule for a text box.
  function textBoxAt(node) {
    const e = elementOfNode(node);
    const box = e ? e.closest('.s-textbox') : null;
    return box && EditorRibbonState.inFlow(box) && box !== state.flow ? box : null;
  }

  function boxAtSelection() {
    const sel = objectSelection();
    return sel ? textBoxAt(sel.getRangeAt(0).commonAncestorContainer) : null;
  }

  function flowWidth() {
    return state.flow ? state.flow.getBoundingClientRect().width : 0;
  }

  function boxWrap(mode) {
    const box = boxAtSelection();
    if (!box) return;
    const record = ObjectTabs.boxWrap(PageWrap.fromImg(box), mode);
    PageWrap.apply(box, record, { colWidth: flowWidth(), width: parseFloat(box.style.width) || 288 });
  }

  function deleteBox() {
    const box = boxAtSelection();
    if (!box) return;
    const next = box.nextElementSibling || box.previousElementSibling;
    box.remove();
    if (next) {
      const r = state.doc.createRange();
      r.selectNodeContents(next);
      r.collapse(true);
      const sel = state.doc.defaultView.getSelection();
      sel.removeAllRanges();
      sel.addRange(r);
    }
    EditorRibbonState.setContext('');
  }

  // ---- Picture -----------------------------------------------------------------

  function pictureSizes(img) {
    return { colWidth: flowWidth(), width: img.getBoundingClientRect().width };
  }

  function dropEmptyStyle(img) {
    const style = img.getAttribute('style');
    if (style !== null && !style.trim()) img.removeAttribute('style');
  }

  function setSideMargins(img, where) {
    const m = ObjectTabs.marginsFor(where);
    if (m.left === null) img.style.removeProperty('margin-left');
    else img.style.marginLeft = m.left;
    if (m.right === null) img.style.removeProperty('margin-right');
    else img.style.marginRight = m.right;
    dropEmptyStyle(img);
  }

  function pictureWidth(value) {
    const img = selectedImage();
    if (!img) return;
    if (value) img.style.width = value;
    else img.style.removeProperty('width');
    dropEmptyStyle(img);
  }

  function placePicture(where) {
    const img = selectedImage();
    if (!img) return;
    const wrap = PageWrap.fromImg(img);
    if (wrap) {
      const h = wrap.h || {};
      const placed = Object.assign({}, wrap, { side: '', h: { from: h.from === 'page' ? 'page' : 'column', align: where, offset: 0 } });
      PageWrap.apply(img, placed, pictureSizes(img));
      return;
    }
    setSideMargins(img, where);
  }

  // A picture in a line of text leaves it for a figure paragraph of its own
  // just before the paragraph it stood in, which becomes its anchor.
  function pictureOutOfLine(img) {
    if (!img.classList.contains('doc-inline-picture')) return false;
    const host = img.parentElement && img.parentElement.closest('p, h1, h2, h3, h4, h5, h6');
    if (!host || host.parentNode !== state.flow || host.classList.contains('s-figure')) return false;
    const figure = state.doc.createElement('p');
    figure.className = 's-figure';
    host.parentNode.insertBefore(figure, host);
    figure.appendChild(img);
    img.classList.remove('doc-inline-picture');
    if (!img.className) img.removeAttribute('class');
    return true;
  }

  function wrapPicture(mode) {
    const img = selectedImage();
    if (!img) return;
    const noted = PageWrap.fromImg(img);
    if (mode === 'inline') {
      PageWrap.apply(img, null);
      const align = noted && noted.h ? noted.h.align : '';
      if (align === 'left' || align === 'right') setSideMargins(img, align);
      dropEmptyStyle(img);
      return;
    }
    // A picked picture that leaves its line stays picked, so its tab stays.
    const picked = EditorCaret.pickedImage() === img;
    if (pictureOutOfLine(img) && picked) EditorCaret.selectUnit(img);
    const placed = ObjectTabs.placeOf(img.style.marginLeft, img.style.marginRight);
    PageWrap.apply(img, ObjectTabs.pictureWrap(noted, mode, placed), pictureSizes(img));
  }

  function uncropPicture() {
    const img = selectedImage();
    const crop = img && DocModel.crop.cropOf(img);
    if (!crop) return;
    const box = img.getBoundingClientRect();
    const sizes = ObjectTabs.uncropSizes({
      width: img.style.width, aspect: img.style.aspectRatio, height: img.style.height, w: box.width, h: box.height,
    }, crop);
    DocModel.crop.setCrop(img, null);
    if (!sizes) return;
    if (sizes.width) img.style.width = sizes.width;
    if (sizes.aspect) img.style.aspectRatio = sizes.aspect;
    if (sizes.height) img.style.height = sizes.height;
    const wrap = PageWrap.fromImg(img);
    if (wrap) PageWrap.apply(img, wrap, pictureSizes(img));
  }

  function movePhoto(step) {
    const img = EditorCaret.pickedImage();
    if (!img || !img.parentElement || !img.parentElement.closest('.s-gallery')) return;
    const sibling = step < 0 ? img.previousElementSibling : img.nextElementSibling;
    if (!sibling) return;
    sibling.parentNode.insertBefore(img, step < 0 ? sibling : sibling.nextSibling);
    EditorCaret.selectUnit(img);
  }

  function deletePicture() {
    const img = selectedImage();
    if (!img) return;
    const gallery = img.closest('.s-gallery');
    if (gallery) {
      img.remove();
      if (!gallery.querySelector('img')) gallery.remove();
    } else {
      (img.closest('.s-figure') || img).remove();
    }
    EditorRibbonState.setContext('');
  }

  // ---- wiring ------------------------------------------------------------------

  const TABLE_BUTTONS = [
    ['btn-row-above', 'row', 'row', -1], ['btn-row-below', 'row', 'row', 1],
    ['btn-col-left', 'column', 'col', -1], ['btn-col-right', 'column', 'col', 1],
    ['btn-cell-merge', 'cells', 'merge'], ['btn-cell-split', 'cells', 'split'], ['btn-row-header', 'header row', 'header'],
    ['btn-row-delete', 'row', 'delrow'], ['btn-col-delete', 'column', 'delcol'], ['btn-table-delete', 'table', 'deltable'],
  ];

  const BOX_WRAPS = [['btn-box-wrap-square', 'square'], ['btn-box-wrap-top-bottom', 'top-bottom'],
    ['btn-box-wrap-behind', 'behind'], ['btn-box-wrap-front', 'front']];

  const PICTURE_WRAPS = [['btn-wrap-inline', 'inline'], ['btn-wrap-square', 'square'],
    ['btn-wrap-top-bottom', 'top-bottom'], ['btn-wrap-behind', 'behind'], ['btn-wrap-front', 'front']];

  const PICTURE_PLACES = [['btn-image-left', 'left'], ['btn-image-center', 'center'], ['btn-image-right', 'right']];

  function wireObjectTabs() {
    TABLE_BUTTONS.forEach(([id, label, what, where]) => EditorTabs.tabControl(id, 'click', EditorEdit.edit(label, () => tableOp(what, where))));
    BOX_WRAPS.forEach(([id, mode]) => EditorTabs.tabControl(id, 'click', EditorEdit.edit('text box', () => boxWrap(mode))));
    EditorTabs.tabControl('btn-box-delete', 'click', EditorEdit.edit('text box', deleteBox));
    EditorTabs.tabControl('image-alt', 'input', (e) => EditorEdit.edit('description', () => Commands.setAlt(selectedImage(), e.target.value))());
    EditorTabs.tabControl('image-width', 'change', (e) => EditorEdit.edit('picture', () => pictureWidth(e.target.value))());
    PICTURE_WRAPS.forEach(([id, mode]) => EditorTabs.tabControl(id, 'click', EditorEdit.edit('picture', () => wrapPicture(mode))));
    PICTURE_PLACES.forEach(([id, where]) => EditorTabs.tabControl(id, 'click', EditorEdit.edit('picture', () => placePicture(where))));
    EditorTabs.tabControl('btn-image-uncrop', 'click', EditorEdit.edit('picture', uncropPicture));
    EditorTabs.tabControl('btn-image-earlier', 'click', EditorEdit.edit('picture', () => movePhoto(-1)));
    EditorTabs.tabControl('btn-image-later', 'click', EditorEdit.edit('picture', () => movePhoto(1)));
    EditorTabs.tabControl('btn-image-delete', 'click', EditorEdit.edit('picture', deletePicture));
  }

  root.EditorObjectTabs = { ObjectTabs, elementOfNode, selectedImage, tableOp, wireObjectTabs };
})(typeof window !== 'undefined' ? window : globalThis);

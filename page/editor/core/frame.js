// The document frame: the policy every document part is mounted under, the
// mount itself, the styles the editor adds while editing, and the page's own fonts.
//
// The frame carries no sandbox attribute (a sandboxed frame in the engine
// delivers none of the editor's events); the policy below, written as the
// first element of the part's head, forbids every script and every fetch a
// document could make. Everything the editor adds to the frame carries
// data-orvelpage-generated and is never saved: a save writes the part as it
// was read, with only the flow's contents replaced.
(function (root) {
  'use strict';

  const { PAGES_LAYER_ID, el, invoke, scheduleLayout, state, toast } = EditorContext;

  const DOCUMENT_POLICY = [
    "default-src 'none'",
    'img-src data: blob:',
    "style-src 'unsafe-inline'",
    'font-src data:',
    "form-action 'none'",
    "base-uri 'none'",
  ].join('; ');

  const BUNDLED_FAMILY = 'Noto Sans';
  const BUNDLED_FACES = [
    { file: 'NotoSans-Regular.ttf', weight: 400, style: 'normal' },
    { file: 'NotoSans-Bold.ttf', weight: 700, style: 'normal' },
    { file: 'NotoSans-Italic.ttf', weight: 400, style: 'italic' },
    { file: 'NotoSans-BoldItalic.ttf', weight: 700, style: 'italic' },
  ];
  // The face equations are drawn in, on screen and in printed pages alike, so
  // that both engines stretch the same fences and radicals.
  const MATH_FAMILY = 'Latin Modern Math';
  const MATH_FACE = { file: 'LatinModernMath-Regular.otf', weight: 400, style: 'normal' };

  let bundledLoad = null;      // the one promise of the page's faces as data addresses
  let bundledCss = '';         // their font-face rules for printed pages, once read; empty if they could not be
  let mathCss = '';            // the math face's rule for printed pages that hold equations, once read
  let wordCss = '';            // open substitutes for Word's fonts the document names
  let embeddedCss = '';        // fonts a Word file embeds, for the frame
  let embeddedPrintCss = '';   // the print rules of those fonts, for PDF export
  // Settles once the Word stand-ins and embedded faces the mounted document
  // asked for are in its frame and loaded (or have failed): until then a layout
  // measures their text with a fallback's metrics.
  let facesArriving = Promise.resolve();
  // Until those faces have settled, the layout they ask for is still to come.
  let facesInFlight = false;

  // Link relations that open connections before any policy is consulted, or
  // fetch ahead of need. Removed from the mounted copy only; the saved part
  // keeps whatever it had.
  const HINT_RELS = ['preconnect', 'dns-prefetch', 'prefetch', 'prerender', 'preload', 'modulepreload'];

  // Removes the elements of a parsed part that would navigate the frame or
  // reach the network ahead of the policy: refresh metas and resource hints.
  function withoutSelfNavigation(doc) {
    for (const meta of Array.from(doc.querySelectorAll('meta[http-equiv]'))) {
      if (meta.getAttribute('http-equiv').trim().toLowerCase() === 'refresh') meta.remove();
    }
    for (const link of Array.from(doc.querySelectorAll('link[rel]'))) {
      const rels = link.getAttribute('rel').toLowerCase().split(/[\t\n\f\r ]+/);
      if (rels.some((rel) => HINT_RELS.includes(rel))) link.remove();
    }
    return doc;
  }

  function serialise(doc) {
    // compatMode is "BackCompat" only in quirks mode; limited quirks reads as standards.
    const doctype = doc.compatMode === 'CSS1Compat' ? '<!DOCTYPE html>' : '';
    return doctype + doc.documentElement.outerHTML;
  }

  // The part as text with the policy as the first element of its head. The
  // text is parsed (never searched for a head tag, which may sit inside a
  // comment, a title or an attribute) into a script-less document.
  //
  // That parser reads with scripting off and the frame reads with it on, so
  // the two disagree about noscript: text inside a noscript attribute can come
  // out of the frame's parse as markup. noscript never shows in the frame, so
  // the mounted copy drops it. And the text is parsed and cleaned again until
  // a pass changes nothing, so markup that only appears on a second reading
  // (a refresh meta among it) is caught as well.
  function underPolicy(html) {
    return serialise(policyDocument(html));
  }

  // The parsed document `underPolicy` serialises.
  function policyDocument(html) {
    let text = String(html);
    let doc = null;
    for (let pass = 0; pass < 4; pass++) {
      doc = new DOMParser().parseFromString(text, 'text/html');
      for (const node of Array.from(doc.querySelectorAll('noscript'))) node.remove();
      withoutSelfNavigation(doc);
      const next = serialise(doc);
      if (next === text) break;
      text = next;
    }
    const meta = doc.createElement('meta');
    meta.setAttribute('http-equiv', 'Content-Security-Policy');
    meta.setAttribute('content', DOCUMENT_POLICY);
    doc.head.insertBefore(meta, doc.head.firstChild);
    return doc;
  }

  // A picture's data stands in the mounted markup as this address followed by
  // the picture's number; the data goes onto the element once the frame holds it.
  // A picture address, so that a part cleaned with its pictures held out keeps
  // it, with a token drawn at start so that no document can hold one of its own.
  const PICTURE_STANDIN = 'data:image/png;orvel-picture-' +
    Array.from(crypto.getRandomValues(new Uint8Array(8)), (b) => b.toString(16).padStart(2, '0')).join('') + '-';

  // Takes the pictures' data out of a part's markup: every img whose source is
  // a data address gets a short stand-in instead. So the policy pass and the
  // frame's parser never copy the pictures, and the frame's srcdoc, which the
  // page keeps, does not hold them (a document of large photos was held many
  // times over).
  //
  // `held`, when given, is the list of pictures whose stand-ins the markup holds
  // already (see `holdPictures`); the others are numbered after them.
  function pictureStandIns(html, held) {
    const pictures = held ? held.slice() : [];
    const text = PageDoc.replaceImgSrc(String(html), PageDoc.IMG_VALUE.data, false, (head, value, whole) => {
      if (held && value.startsWith(PICTURE_STANDIN)) return whole;
      pictures.push(value);
      return head + PICTURE_STANDIN + (pictures.length - 1) + '"';
    });
    return { text, pictures };
  }

  // Takes the raster pictures' data out of a part before it is cleaned: their
  // stand-ins are picture addresses the cleaner keeps, and cleaning reads no
  // picture's data (it would parse and serialise every photo once more). SVG
  // pictures stay, since cleaning reads them.
  //
  // `held`: pictures already taken out while the part was read (see
  // `pictureHolder`), whose stand-ins the markup holds; the others are numbered
  // after them.
  const HELD_PICTURE = /^data:image\/(?:png|jpe?g|gif|webp|bmp|avif);base64,/i;
  function holdPictures(html, held) {
    const pictures = held ? held.slice() : [];
    const text = PageDoc.replaceImgSrc(String(html), PageDoc.IMG_VALUE.data, false, (head, value, whole) => {
      if (!HELD_PICTURE.test(value) || value.startsWith(PICTURE_STANDIN)) return whole;
      pictures.push(value);
      return head + PICTURE_STANDIN + (pictures.length - 1) + '"';
    });
    return { text, pictures };
  }

  // Holds a package's raster pictures as its part is read (`hold` for
  // DocIO.open): the stand-in goes into the markup, and the picture stays the
  // string the native side sent, never a slice of the whole part (which, once
  // one character of the text is past Latin-1, is twice its size).
  function pictureHolder() {
    const pictures = [];
    return {
      pictures,
      hold(dataUrl) {
        if (!HELD_PICTURE.test(dataUrl)) return null;
        pictures.push(dataUrl);
        return PICTURE_STANDIN + (pictures.length - 1);
      },
    };
  }

  // Puts the pictures back on their elements. Resolves once each has loaded or
  // failed, as the frame's own load event waited for them, so the first layout
  // measures every picture at its size (a lazily loaded one is not waited for,
  // as the frame's load did not wait for it).
  function restorePictures(doc, pictures) {
    if (!pictures.length) return Promise.resolve();
    const waits = [];
    for (const img of Array.from(doc.querySelectorAll('img[src^="' + PICTURE_STANDIN + '"]'))) {
      const n = Number(img.getAttribute('src').slice(PICTURE_STANDIN.length));
      if (!Number.isInteger(n) || n < 0 || n >= pictures.length) continue;
      if ((img.getAttribute('loading') || '').toLowerCase() !== 'lazy') {
        waits.push(new Promise((done) => {
          img.addEventListener('load', done, { once: true });
          img.addEventListener('error', done, { once: true });
        }));
      }
      PictureSources.show(img, pictures[n]);
    }
    return Promise.all(waits);
  }

  // The one place in the editor where a frame's srcdoc is assigned.
  function setDocument(frame, html) {
    frame.srcdoc = underPolicy(html);
  }

  // The part under the policy as the frame's srcdoc with its flow empty, and
  // the flow's markup, which goes in once the frame holds the rest (`fillFlow`):
  // read by the frame's own parser, a long flow took many times as long as one
  // assignment of its markup (20 s against 0.3 s for 2.7 MB of tables and
  // lists), and the more so the longer it was. A part without the editor's
  // flow goes in whole, and the answer is null.
  //
  // `inPieces`: a long flow's markup comes as its first pages' blocks
  // (`head`) and the rest in runs of blocks (`rest`), each the markup of
  // whole elements of the flow, so that the first page can be drawn before
  // the rest is parsed and laid out by the engine. `whole` is the flow's
  // whole markup either way.
  function setDocumentEmptied(frame, html, inPieces) {
    const doc = policyDocument(html);
    const flow = doc.getElementById('flow');
    let parts = null;
    if (flow && flow.firstChild) {
      parts = inPieces ? flowPieces(flow) : null;
      if (!parts) {
        const whole = flow.innerHTML;
        parts = { head: whole, rest: [], whole };
      }
      flow.textContent = '';
    }
    frame.srcdoc = serialise(doc);
    return parts;
  }

  // A flow's first blocks (FIRST_PAGES_CHARS of markup, about ten pages of
  // text) and the rest in runs of about REST_RUN_CHARS, or null when the
  // flow is short enough to go in at once. Each child is written as the
  // flow's own markup writes it. `asNodes`: the pieces are lists of the
  // flow's own nodes, which go into the frame as they are (`importRun`),
  // not their markup (parsed again, a run's markup was a tenth of its time
  // in the frame); `whole` is the markup either way.
  const FIRST_PAGES_CHARS = 40000;
  const REST_RUN_CHARS = 400000;
  function flowPieces(flow, asNodes) {
    const texts = [];
    const nodes = [];
    let total = 0;
    for (let n = flow.firstChild; n; n = n.nextSibling) {
      const t = nodeMarkup(n);
      texts.push(t);
      nodes.push(n);
      total += t.length;
    }
    if (total < FIRST_PAGES_CHARS * 2) return null;
    const runs = [];
    let from = 0;
    let size = 0;
    let limit = FIRST_PAGES_CHARS;
    const run = (to) => (asNodes ? nodes.slice(from, to) : texts.slice(from, to).join(''));
    for (let i = 0; i < texts.length; i++) {
      size += texts[i].length;
      if (size >= limit) {
        runs.push(run(i + 1));
        from = i + 1;
        size = 0;
        limit = REST_RUN_CHARS;
      }
    }
    if (from < texts.length) runs.push(run(texts.length));
    return { head: runs[0], rest: runs.slice(1), whole: texts.join('') };
  }

  // Copies a run of nodes of a cleaned flow (`flowPieces` with `asNodes`)
  // to the end of the frame's flow, in one insertion. Copied, not adopted
  // (see `fillFlow`).
  function importRun(doc, flow, nodes) {
    const run = doc.createDocumentFragment();
    for (const n of nodes) run.appendChild(doc.importNode(n, true));
    flow.appendChild(run);
  }

  // A child of the flow as the flow's innerHTML writes it.
  function nodeMarkup(node) {
    if (node.nodeType === 1) return node.outerHTML;
    if (node.nodeType === 3) {
      return node.data.replace(/&/g, '&amp;').replace(/\u00a0/g, '&nbsp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
    }
    if (node.nodeType === 8) return '<!--' + node.data + '-->';
    return '';
  }

  // A job that writes a package (and mostly one that writes a Word file,
  // see `measuredForWord`) reads the document's markup and styles, never
  // where its text falls. A document in the frame is laid out at the engine's
  // next drawing whether or not its window is shown (seconds for every 20,000
  // paragraphs, and again after each change to the blocks), so there the
  // document is not displayed at all; computed styles still answer.
  // What the Word writer reads from the layout: a text box's height, a
  // drawing's drawn size, a picture sized in percent.
  const MEASURED_FOR_WORD = '.s-textbox, svg, img[style*="%"]';
  const MEASURED_FOR_WORD_MARKUP = /class="[^"]*\bs-textbox\b|<svg\b|<img\b[^>]*style="[^"]*%/i;
  function measuredForWord(content) {
    if (typeof content === 'string') return MEASURED_FOR_WORD_MARKUP.test(content);
    return Boolean(content && content.querySelector(MEASURED_FOR_WORD));
  }

  function hideUndrawn(doc) {
    const sheet = generated(doc, 'style', 'ruvivudod-undrawn', 'undrawn');
    sheet.textContent = 'html { display: none !important; }';
    doc.head.appendChild(sheet);
  }

  // A part the open-time cleaning left parsed (`cleaned`, the document that
  // DocSanitise.cleanDocument checked): its flow's nodes go into the frame as
  // they were checked, and only what holds the flow is written out for the srcdoc and
  // read under the policy. A flow serialised, parsed under the policy and
  // parsed again by the frame was the whole document read three times over (a
  // gigabyte for 200,000 paragraphs); and nothing the cleaning checked is read
  // a second time, so nothing can appear on a second reading. The pictures'
  // data stands in for them as in `pictureStandIns`. Answers the flow element
  // taken out of the part, or null when the part has no flow of the editor's
  // own (or an empty one).
  function setDocumentCleaned(frame, cleaned, pictures) {
    for (const img of Array.from(cleaned.getElementsByTagName('img'))) {
      const value = img.getAttribute('src');
      if (!value || value.slice(0, 5).toLowerCase() !== 'data:' || value.startsWith(PICTURE_STANDIN)) continue;
      pictures.push(value);
      img.setAttribute('src', PICTURE_STANDIN + (pictures.length - 1));
    }
    // The flow leaves the part whole, an empty copy of it in its place (moving
    // its children one by one, or by a range, took time growing with the
    // square of their number).
    const flow = cleaned.getElementById('flow');
    let taken = null;
    if (flow && flow.firstChild) {
      flow.parentNode.replaceChild(flow.cloneNode(false), flow);
      for (const node of Array.from(flow.querySelectorAll('noscript'))) node.remove();
      withoutSelfNavigation(flow);
      taken = flow;
    }
    frame.srcdoc = underPolicy(serialise(cleaned));
    return taken;
  }

  // `content`: the flow's markup, the first nodes of a cleaned flow going in
  // in pieces (a list), or the cleaned part's flow element
  // (`setDocumentCleaned`), which is copied into the frame's document in place
  // of its empty copy. Copied, not adopted: an adopted node keeps the script
  // objects made for it where it was parsed, which belong to this page rather
  // than to the frame, so the frame's own scripts (an automation driver's)
  // could not tell it for one of their elements.
  function fillFlow(doc, content) {
    if (content === null) return;
    const flow = doc.getElementById('flow');
    if (typeof content === 'string') {
      if (flow) flow.innerHTML = content;
      return;
    }
    if (Array.isArray(content)) {
      if (flow) importRun(doc, flow, content);
      return;
    }
    const taken = doc.importNode(content, true);
    if (flow) flow.parentNode.replaceChild(taken, flow);
    else doc.body.appendChild(taken);
  }

  // The rest of a long flow still to go in after its first pages: {doc,
  // runs, pictures}, or null.
  let restToMount = null;

  // Once the window has drawn a frame (or a hidden window, after a short wait).
  function nextFrame() {
    return new Promise((resolve) => {
      let done = false;
      const go = () => {
        if (!done) {
          done = true;
          resolve();
        }
      };
      requestAnimationFrame(() => setTimeout(go, 0));
      setTimeout(go, 100);
    });
  }

  // While a flow mounted in pieces is not whole, nothing edits it: a press
  // places no caret and an input, a paste or a drop is refused. (The flow is
  // editable from the start: made editable once whole, every block of it was
  // styled and laid out again, a third of a second at a thousand pages.)
  const REFUSED_WHILE_MOUNTING = ['mousedown', 'beforeinput', 'paste', 'drop', 'dragover', 'keydown'];
  function refuseWhileMounting(e) {
    e.preventDefault();
    e.stopImmediatePropagation();
  }
  function guardWhileMounting(doc, on) {
    for (const type of REFUSED_WHILE_MOUNTING) {
      if (on) doc.addEventListener(type, refuseWhileMounting, true);
      else doc.removeEventListener(type, refuseWhileMounting, true);
    }
  }

  // Puts the rest of a flow mounted in pieces into it, a run of blocks a
  // frame; true once the whole flow is in and its pictures have loaded.
  // Once the first pages are drawn, the bundled faces still to come are read.
  // Before the document takes typing (`state.ready` false), the first pages'
  // cuts and spacers are taken out while only those pages are in the flow
  // (taken out over the whole flow, they moved every block after them, and
  // the engine laid it all out again): the opening layout puts them back. A
  // document that takes typing meanwhile keeps them, where the caret may be.
  // `wanted()` is asked before each run: once it answers false, or another
  // document took the frame, the answer is false and the flow stays as it
  // stands for whatever replaces it. Each run put in is told (`flowGrew`,
  // with its first node), so that what holds the document (the history)
  // grows with it.
  async function mountRest(wanted) {
    const rest = restToMount;
    if (!rest) return true;
    const flow = rest.doc.getElementById('flow');
    try {
      await nextFrame();
      performance.mark('opening: first pages drawn');
      await laterFacesNow(rest.doc);
      let first = true;
      for (;;) {
        await nextFrame();
        await typingPaused();
        if (restToMount !== rest || state.doc !== rest.doc || (wanted && !wanted())) return false;
        const run = nextRun(rest);
        if (!run) break;
        if (first && !state.ready) Paginate.normalise(flow);
        first = false;
        putRunIn(rest, flow, run);
      }
      await Promise.all(rest.waits);
      return restToMount === rest && state.doc === rest.doc;
    } finally {
      guardWhileMounting(rest.doc, false);
      watchTyping(rest.doc, false);
      if (restToMount === rest) restToMount = null;
    }
  }

  // While the person types into the first pages, the rest waits: a run holds
  // the page for a moment, and a key behind it shows late. It goes on once
  // typing has paused for TYPING_PAUSE_MS.
  const TYPING_PAUSE_MS = 500;
  let typedAt = -Infinity;
  const noteTyping = () => { typedAt = performance.now(); };
  function watchTyping(doc, on) {
    for (const type of ['keydown', 'beforeinput']) {
      if (on) doc.addEventListener(type, noteTyping, true);
      else doc.removeEventListener(type, noteTyping, true);
    }
  }
  function typingPaused() {
    return new Promise((resolve) => {
      const look = () => {
        const left = typedAt + TYPING_PAUSE_MS - performance.now();
        if (left <= 0) resolve();
        else setTimeout(look, left);
      };
      look();
    });
  }

  // The next run of the rest: one of those split off the flow, else one the
  // file's reader gives (`later`), or null once none is left.
  function nextRun(rest) {
    if (rest.at < rest.runs.length) return rest.runs[rest.at++];
    const run = rest.later ? rest.later() : null;
    if (!run) rest.later = null;
    return run;
  }

  function putRunIn(rest, flow, run) {
    const last = flow.lastChild;
    if (typeof run === 'string') flow.insertAdjacentHTML('beforeend', run);
    else importRun(rest.doc, flow, run);
    rest.waits.push(restorePictures(rest.doc, rest.pictures));
    const grown = last ? last.nextSibling : flow.firstChild;
    if (grown) EditorContext.emit('flowGrew', flow, grown);
  }

  // Puts every run still to come into the flow now, for what must read the
  // whole document at once (a save, an export, a recovery copy, an undo);
  // resolves once their pictures are back. The mount's own loop then finds
  // nothing left and ends.
  function wholeFlowNow() {
    const rest = restToMount;
    if (!rest || state.doc !== rest.doc) return Promise.resolve();
    const flow = rest.doc.getElementById('flow');
    for (let run = nextRun(rest); run; run = nextRun(rest)) putRunIn(rest, flow, run);
    return Promise.all(rest.waits).then(() => {});
  }

  // The nodes of the runs still to come (in the part as cleaned, not the
  // frame), for a count of the whole document; null when they are not all
  // known yet (a file still being read) or not nodes.
  function restNodes() {
    const rest = restToMount;
    if (!rest || state.doc !== rest.doc) return [];
    if (rest.later) return null;
    const out = [];
    for (let i = rest.at; i < rest.runs.length; i++) {
      if (!Array.isArray(rest.runs[i])) return null;
      for (const n of rest.runs[i]) out.push(n);
    }
    return out;
  }

  // Whether blocks of a long flow are still to go in.
  function restToCome() {
    const rest = restToMount;
    return rest !== null && state.doc === rest.doc && (rest.at < rest.runs.length || rest.later !== null);
  }

  // Whether the rest of a long flow still to go in holds anything the opening
  // brings up to date before the document takes an edit (charts drawn again,
  // dates refreshed): such a flow goes in whole first.
  function restNeedsOpening() {
    const rest = restToMount;
    if (!rest || !rest.runs.length) return false;
    const first = rest.runs[0];
    const holder = Array.isArray(first) && first.length ? first[0].parentNode : null;
    return !holder || Boolean(holder.querySelector(OPENING_REFRESHES));
  }
  const OPENING_REFRESHES = '.s-chart[data-chart], [data-field="date"]';

  // The document on screen takes typing while the rest of its flow goes in
  // (between runs, see `typingPaused`).
  function takeEditsWhileMounting() {
    if (!restToMount || state.doc !== restToMount.doc) return;
    guardWhileMounting(restToMount.doc, false);
    watchTyping(restToMount.doc, true);
  }

  // Mounts a document part in the document frame. Resolves with the frame's
  // document once the editor holds it, or null when the frame cannot be reached.
  // Does not touch state.ready: load sets it around the mount. `held`: the
  // pictures `holdPictures` took out of `html`, when it did. `inPieces`: a
  // long flow goes in with only its first pages' blocks;
  // `mountRest` puts the rest in (`mountingRest` says one waits). `cleaned`,
  // when given, is `html` parsed and checked by the open-time cleaning
  // (DocSanitise.cleanDocument), whose flow the frame takes node for node
  // when it goes in at once. `later`, when given, gives the rest of a flow
  // whose file is read in pieces, a run of nodes at a time (null once all
  // are read): they follow as the runs of a long flow do.
  function mount(html, held, inPieces, cleaned, later) {
    restToMount = null;
    return new Promise((resolve) => {
      const frame = el('doc-frame');
      if (!frame) {
        toast('The document frame could not be reached. This build cannot edit.', 'error');
        resolve(null);
        return;
      }
      // A package's job draws nothing: no face is waited for, no face named.
      // Nor does a Word file's, unless the flow holds what the Word writer
      // measures on screen.
      const undrawn = state.converting === 'orvd' || (state.converting === 'docx' && !measuredForWord(cleaned || html));
      const mathReady = undrawn ? Promise.resolve() : mathFaceForFirstLayout(cleaned ? cleaned : html);
      frame.onload = () => {
        frame.onload = null;
        let doc = null;
        try {
          doc = frame.contentDocument;
        } catch {
          doc = null;
        }
        if (!doc || !doc.body) {
          toast('The document frame could not be reached. This build cannot edit.', 'error');
          resolve(null);
          return;
        }
        // The markup the faces are named from is read while the pictures still
        // stand in: with them back it was every photo's data once more (160 MB
        // for 30 photos, and seconds of searching it for family names).
        if (undrawn) hideUndrawn(doc);
        // The whole flow's markup, never the frame's once it is in: writing
        // that out again took as long as parsing it.
        const flowWhole = parts ? parts.whole : taken ? taken.outerHTML : null;
        const markup = undrawn ? '' : doc.documentElement.outerHTML + (flowWhole === null ? '' : '\n' + flowWhole);
        fillFlow(doc, parts ? parts.head : taken);
        Promise.all([restorePictures(doc, standIns.pictures), mathReady]).then(() => {
          // Another mount that began meanwhile holds the frame now.
          if (frame.contentDocument !== doc) {
            resolve(null);
            return;
          }
          const pieces = parts && parts.rest.length > 0;
          restToMount = pieces || later
            ? { doc, runs: pieces ? parts.rest : [], at: 0, later: later || null, waits: [], pictures: standIns.pictures } : null;
          if (restToMount) guardWhileMounting(doc, true);
          resolve(attachDocument(doc, markup));
        });
      };
      // The flow as markup in pieces (`parts`), or a cleaned flow's element
      // that goes in whole (`taken`).
      const split = !!inPieces && !undrawn;
      let standIns = null;
      let parts = null;
      let taken = null;
      if (cleaned) {
        standIns = { pictures: held ? held.slice() : [] };
        taken = setDocumentCleaned(frame, cleaned, standIns.pictures);
        parts = taken && split ? flowPieces(taken, true) : null;
        if (parts) taken = null;
      } else {
        standIns = pictureStandIns(html, held);
        parts = setDocumentEmptied(frame, standIns.text, split);
      }
    });
  }

  // `markup`: the document's markup with its pictures standing in, which the
  // faces it uses are named from.
  function attachDocument(doc, markup) {
    state.doc = doc;
    PictureSources.adopt(doc);
    let flow = doc.getElementById('flow');
    if (!flow) {
      // Not one of the editor's own parts: its whole body becomes the flow.
      flow = doc.createElement('article');
      flow.className = 'flow';
      flow.id = 'flow';
      while (doc.body.firstChild) flow.appendChild(doc.body.firstChild);
      doc.body.appendChild(flow);
    }
    state.flow = flow;
    EditorContext.emit('watchFrameWheel', doc);

    Paginate.useDocument(doc);
    Commands.init(flow, doc);
    PageView.mount(doc);
    MarginSelect.mount(doc);
    ContextMenu.install({ doc, frame: el('doc-frame'), provide: ((...args) => EditorContext.emit('documentMenu', ...args)), label: 'Document' });

    const chrome = generated(doc, 'style', 'ruvivudod-chrome', 'chrome');
    doc.head.appendChild(chrome);

    const mathArriving = startBundledFonts(doc);

    wordCss = '';
    embeddedCss = '';
    embeddedPrintCss = '';
    state.embeddedFontsListed = [];
    // Only a PDF is drawn with the Word stand-ins and the faces the file
    // embeds; a conversion to a package or a Word file reads the text, never
    // its look, and no one sees it: there they are neither read nor built.
    const drawn = !state.converting || state.converting === 'pdf';
    const naming = drawn ? markup + '\n' + JSON.stringify(state.furniture || {}) +
      '\n' + JSON.stringify(state.sectionFurniture || {}) : '';
    const arriving = Promise.all(drawn ? [startEmbeddedFonts(doc, naming), startWordFonts(doc, naming), mathArriving] : [mathArriving]);
    facesArriving = arriving;
    facesInFlight = true;
    const settledFaces = () => { if (facesArriving === arriving) facesInFlight = false; };
    arriving.then(settledFaces, settledFaces);

    const layer = generated(doc, 'div', PAGES_LAYER_ID, 'pages');
    doc.body.insertBefore(layer, doc.body.firstChild);

    flow.setAttribute('contenteditable', 'true');
    EditorContext.emit('startSpelling', doc);
    EditorContext.emit('wireFrame', doc);
    return doc;
  }

  function generated(doc, tag, id, kind) {
    const node = doc.createElement(tag);
    node.id = id;
    node.setAttribute('data-orvelpage-generated', kind);
    return node;
  }

  // Loads each face explicitly (a face does not load until text needs it, and
  // no event says when it has), then lays the pages out again. A failed load
  // counts as done.
  function loadFaces(doc, shorthands) {
    if (!doc.fonts || typeof doc.fonts.load !== 'function') {
      return doc.fonts && doc.fonts.ready ? doc.fonts.ready.then(() => {}, () => {}) : Promise.resolve();
    }
    return Promise.all(shorthands.map((font) => doc.fonts.load(font, 'A').catch(() => null)));
  }

  function relayoutAfterFonts(doc) {
    if (state.doc !== doc) return;
    if (state.ready) {
      scheduleLayout();
    } else {
      state.fontsMoved = true;
    }
  }

  // The page's faces as font faces of the page itself, read from the page's own
  // files by the page (whose policy lets it read them) and added to each
  // mounted document's faces. Only a face whose reading the page has begun goes
  // into a document: one that the document's text set loading itself would be
  // read under the frame's policy, which allows fonts only as data addresses,
  // and WebKitGTK then calls it loaded and draws its text as nothing (bold and
  // italic text vanished). See `startBundledFonts`.
  let pageFaces = null;

  function bundledFaceSet() {
    if (pageFaces) return pageFaces;
    pageFaces = [];
    if (typeof FontFace !== 'function') return pageFaces;
    for (const f of BUNDLED_FACES) {
      try {
        pageFaces.push(new FontFace(BUNDLED_FAMILY, 'url("fonts/' + f.file + '")', {
          weight: String(f.weight), style: f.style, display: 'block',
        }));
      } catch (err) {
        console.error('page fonts:', err);
      }
    }
    return pageFaces;
  }

  // The math face's file as bytes, read once.
  let mathBytes = null;

  function mathFontBytes() {
    if (!mathBytes) {
      mathBytes = fetch('fonts/' + MATH_FACE.file).then((res) => {
        if (!res.ok) throw new Error('fonts/' + MATH_FACE.file + ' answered ' + res.status);
        return res.arrayBuffer();
      });
    }
    return mathBytes;
  }

  // The math face made from those bytes, loaded, once for every document.
  // WebKitGTK takes a face made from the file's address into a document whose
  // policy allows fonts only as data, says it is loaded, and paints the
  // equations in a fallback all the same (no arrows, bars over nothing); a face
  // made from bytes is painted.
  let mathFace = null;
  // The same face once loaded, for a document mounted after it: added at once,
  // its first layout measures its equations in it.
  let mathFaceLoaded = null;

  function mathFontFace() {
    if (!mathFace) {
      mathFace = mathFontBytes().then((buf) => new FontFace(MATH_FAMILY, buf, { display: 'block' }).load())
        .then((face) => {
          mathFaceLoaded = face;
          return face;
        });
      mathFace.catch((err) => console.error('math font:', err));
    }
    return mathFace;
  }

  // A document holding equations is mounted once the math face is read, at
  // most MATH_FACE_WAIT_MS after: laid out first in a fallback face, its
  // equations change height when the face arrives, and every page after them
  // (its notes at the foot included) stays misplaced until the second whole
  // layout, seconds later in a long document. A face slower than that still
  // lays the document out again when it comes.
  const MATH_FACE_WAIT_MS = 2000;

  // `part`: the part's markup, or the part parsed.
  function mathFaceForFirstLayout(part) {
    const math = typeof part === 'string' ? /<math[\s>]/.test(part) : part.getElementsByTagName('math').length > 0;
    if (mathFaceLoaded || typeof FontFace !== 'function' || !math) return Promise.resolve();
    return Promise.race([mathFontFace().catch(() => {}), new Promise((resolve) => setTimeout(resolve, MATH_FACE_WAIT_MS))]);
  }

  const LATER_FACES_MS = 300;

  // The heights of a flow's blocks, or null without one.
  function blockHeights(flow) {
    return flow ? Array.from(flow.children, (b) => b.offsetHeight) : null;
  }

  function addPageFace(doc, face) {
    try {
      doc.fonts.add(face);
    } catch (err) {
      console.error('page fonts:', err);
    }
  }

  // Reads the body face ahead of the first document, so its first layout is
  // drawn in it and needs no second pass when the face arrives.
  function preloadBodyFace() {
    const regular = bundledFaceSet()[0];
    if (regular && regular.status === 'unloaded') regular.load().catch(() => {});
  }

  // Adds the page's faces to a mounted document, and settles once they are in
  // (or could not be read). One that shows equations gets the math face too;
  // any other gets it when an equation comes (below).
  function startBundledFonts(doc) {
    if (!doc.fonts || typeof doc.fonts.add !== 'function') return Promise.resolve();
    const waiting = [];
    bundledFaceSet().forEach((face, i) => {
      // The body face is read ahead of the first document (`preloadBodyFace`)
      // and goes in at once; the others go in only once read.
      if (i > 0 && face.status !== 'loaded') {
        waiting.push(face);
        return;
      }
      addPageFace(doc, face);
      // A face already read draws at once; one still to come lays the pages
      // out again when it arrives.
      if (face.status !== 'loaded') face.loaded.then(() => relayoutAfterFonts(doc), () => {});
    });
    // The faces not read yet (bold, italic): read by the page once the
    // document is on screen, off the start's path, and added together, so
    // that their arrival restyles the document once; the pages are laid out
    // again only when a block's height changed with them. Until then its bold
    // and italic text is drawn from the regular face. A conversion's window is never
    // shown, and its paper waits for them: read at once there.
    // A flow mounted in pieces reads them once its first pages are drawn
    // (`laterFacesNow`), before the rest goes in: then only those pages are
    // restyled and measured again, not the whole flow.
    let readNow = null;
    const later = !waiting.length ? Promise.resolve() : new Promise((resolve) => {
      readNow = resolve;
      setTimeout(resolve, document.visibilityState === 'hidden' ? 0 : LATER_FACES_MS);
    }).then(() => Promise.all(waiting.map((face) => face.load().catch(() => null)))).then((read) => {
      if (state.doc !== doc) return;
      // A conversion lays its pages out once every face is in (`facesForPaper`
      // waits for these): measuring the flow before and after, twice the
      // whole flow's layout, would tell it nothing.
      if (state.converting) {
        read.forEach((face) => { if (face) addPageFace(doc, face); });
        return;
      }
      const before = blockHeights(state.flow);
      read.forEach((face) => { if (face) addPageFace(doc, face); });
      // Text in none of them moves nothing: no second whole layout for it.
      const after = blockHeights(state.flow);
      if (!before || before.length !== after.length || before.some((h, i) => h !== after[i])) relayoutAfterFonts(doc);
    });
    laterFaces = { doc, now() { if (readNow) readNow(); return later; } };
    return Promise.all([later, startMathFace(doc)]).then(() => {});
  }

  // The bundled faces still to be read for `doc`, read now; settles once
  // they are in.
  let laterFaces = null;
  function laterFacesNow(doc) {
    return laterFaces && laterFaces.doc === doc ? laterFaces.now() : Promise.resolve();
  }

  // The math face for a mounted document: at once when read before, now when
  // the document shows equations, else when one comes.
  function startMathFace(doc) {
    if (typeof FontFace !== 'function') return Promise.resolve();
    if (mathFaceLoaded) {
      doc.fonts.add(mathFaceLoaded);
      mathFaceIn = doc;
      return Promise.resolve();
    }
    if (showsEquations()) return addMathFace(doc);
    return Promise.resolve();
  }

  // The math face is three quarters of a megabyte, read and parsed on the
  // page's thread, and a face added to a document restyles all of it (a
  // whole layout at 300 pages): a document that shows no equation gets it only
  // when one comes. The equation dialog reads it as it opens and adds it as
  // the equation goes in; one that comes another way (pasted, put back by
  // undo) brings it with the layout that places it, and is laid out again when
  // it arrives.
  let mathFaceIn = null;  // the document the math face was added to

  function addMathFace(doc) {
    if (typeof FontFace !== 'function' || !doc.fonts) return Promise.resolve();
    return mathFontFace().then((face) => {
      if (state.doc !== doc || mathFaceIn === doc) return;
      doc.fonts.add(face);
      mathFaceIn = doc;
      if (showsEquations()) relayoutAfterFonts(doc);
    }, () => {});
  }

  // Puts the math face in the shown document: an equation is coming, or paper
  // is to be laid out with one.
  function mathFaceNow() {
    return state.doc ? addMathFace(state.doc) : Promise.resolve();
  }

  // After a layout: the face for equations that came without the dialog.
  function mathFaceForEquations() {
    const doc = state.doc;
    if (doc && mathFaceIn !== doc && showsEquations()) addMathFace(doc);
  }

  // Whether the open document shows an equation.
  function showsEquations() {
    return !!(state.flow && state.flow.querySelector('math'));
  }

  // The faces a Word file embeds, each rewritten by the native side's HarfBuzz
  // pass (cut to the repertoire and the document's other characters) before
  // the engine meets it.
  function startEmbeddedFonts(doc, naming) {
    if (!state.carriedAssets) return Promise.resolve();
    const text = doc.body ? doc.body.textContent : '';
    const cut = (url) => FontEmbed.repertoire().then((repertoire) => invoke('subset_font_data', {
      sourceDataUrl: url, faceIndex: 0, codepoints: FontEmbed.codepoints(text, repertoire),
    })).then((r) => r && r.dataUrl);
    return Promise.resolve().then(() => EmbeddedFonts.build(state.carriedAssets, naming, cut)).then((built) => {
      if (state.doc !== doc || !built || !built.css) return;
      embeddedCss = built.css;
      embeddedPrintCss = built.printCss || '';
      state.embeddedFontsListed = built.listed || [];
      const style = generated(doc, 'style', 'ruvivudod-embedded-fonts', 'fonts');
      style.textContent = embeddedCss;
      doc.head.appendChild(style);
      return loadFaces(doc, EmbeddedFonts.loads(built.families || [])).then(() => relayoutAfterFonts(doc));
    }).catch((err) => console.error('embedded fonts:', err));
  }

  function startWordFonts(doc, naming) {
    return Promise.resolve(WordFonts.load(naming, { local: true })).then((res) => {
      if (state.doc !== doc || !res || !res.css) return;
      wordCss = res.css;
      const style = generated(doc, 'style', 'ruvivudod-word-fonts', 'fonts');
      style.textContent = wordCss;
      const embedded = doc.getElementById('ruvivudod-embedded-fonts');
      if (embedded) doc.head.insertBefore(style, embedded);
      else doc.head.appendChild(style);
      return loadFaces(doc, WordFonts.loads(res.families || [])).then(() => relayoutAfterFonts(doc));
    }).catch((err) => console.error('word fonts:', err));
  }

  // Waits for the faces a layout for paper measures with, each wait at most
  // `ms`: the page's own faces for the printed pages, the Word stand-ins and
  // embedded faces asked for at mount, then every face the text uses (a style
  // and layout pass asks for them; an unused face is never read). A face that
  // does not arrive in time leaves its text in a fallback rather than holding
  // the export.
  async function facesForPaper(ms) {
    const within = (promise) => Promise.race([promise, new Promise((resolve) => setTimeout(resolve, ms))]);
    await within(Promise.all([bundledFonts(), facesArriving, showsEquations() ? mathFaceNow() : null]));
    const doc = state.doc;
    if (!doc || !doc.fonts || !doc.fonts.ready) return;
    if (doc.body) void doc.body.offsetHeight;
    await within(doc.fonts.ready.catch(() => {}));
  }

  // Whether a face the document's text asked for is still being read: a
  // layout made now measured that text with a fallback.
  function facesLoading() {
    return !!(state.doc && state.doc.fonts && state.doc.fonts.status === 'loading');
  }

  // The page's four faces as data addresses (empty when any could not be read),
  // for embedding in a saved file and for printed pages, whose policy takes fonts
  // only as data addresses. Fetched once, the first time a save or a print asks;
  // every later call returns the same promise.
  function bundledFonts() {
    if (bundledLoad) return bundledLoad;
    const faces = Promise.resolve().then(() => Promise.all(BUNDLED_FACES.map((face) =>
      fetch('fonts/' + face.file).then((res) => {
        if (!res.ok) throw new Error('fonts/' + face.file + ' answered ' + res.status);
        return res.arrayBuffer();
      }).then((buf) => Object.assign({}, face, {
        dataUrl: 'data:font/ttf;base64,' + PageText.fromBytes(new Uint8Array(buf)),
      }))))).then((read) => {
      bundledCss = read.map((f) => '@font-face{font-family:"' + BUNDLED_FAMILY + '";src:url("' + f.dataUrl +
        '") format("truetype");font-weight:' + f.weight + ';font-style:' + f.style + ';font-display:block}').join('\n');
      return read;
    }).catch(() => {
      bundledCss = '';
      return [];
    });
    const math = mathFontBytes().then((buf) => {
      mathCss = '@font-face{font-family:"' + MATH_FAMILY + '";src:url("data:font/otf;base64,' +
        PageText.fromBytes(new Uint8Array(buf)) + '") format("opentype");font-display:block}';
    }).catch(() => {});
    bundledLoad = Promise.all([faces, math]).then((both) => both[0]);
    return bundledLoad;
  }

  // The face to embed on save for a family the page carries, or null.
  function bundledFace(family, weight, italic) {
    if (String(family || '').toLowerCase() !== BUNDLED_FAMILY.toLowerCase()) return Promise.resolve(null);
    const bold = Number(weight) >= 600;
    return bundledFonts().then((faces) => {
      const face = faces.find((f) => (f.weight >= 600) === bold && (f.style === 'italic') === Boolean(italic));
      return face ? { family: BUNDLED_FAMILY, format: 'truetype', faceIndex: 0, sourceDataUrl: face.dataUrl } : null;
    });
  }

  // Widens a triple-click selection to exactly the block clicked: the engine's
  // own stops at a line break and runs on into the next paragraph.
  function keepTripleClickInBlock() {
    const doc = state.doc;
    const flow = state.flow;
    if (!doc || !flow) return;
    const sel = doc.getSelection();
    if (!sel || sel.rangeCount === 0 || sel.isCollapsed) return;
    let node = sel.getRangeAt(0).startContainer;
    if (node.nodeType !== 1) node = node.parentElement;
    const view = doc.defaultView;
    while (node && node !== flow) {
      const display = view.getComputedStyle(node).display;
      if (!(display.startsWith('inline') || display === 'contents')) break;
      node = node.parentElement;
    }
    if (!node || node === flow || !flow.contains(node)) return;
    const range = doc.createRange();
    range.selectNodeContents(node);
    sel.removeAllRanges();
    sel.addRange(range);
  }

  // ---------------------------------------------------------------- generated styles

  // Footnotes are stored in the flow as one list that is never drawn; layout
  // draws copies of its items at each page's foot.
  const STORED_FOOTNOTES = 'ol.s-footnotes[data-note-kind="foot"]';


  // The rules for the live parts of a document, shared by the screen and the exports.
  const liveCss = [
    '.flow ' + STORED_FOOTNOTES + '{display:none}',
    // The rest of an item cut between the items of its nested list draws no
    // marker and counts no number: the item's own are on the page before.
    '.flow li[data-orvelpage-cont]::before{content:none}.flow ol>li[data-orvelpage-cont]{counter-increment:none}',
    '.flow .page-notes{font-size:0.8em;line-height:1.35;color:#333;margin:0;padding:0.3em 0 0}',
    '.flow .page-notes::before{content:"";display:block;width:33%;border-top:1px solid #9aa3b2;margin-bottom:0.35em}',
    '.flow .page-note{margin:0 0 0.15em;text-align:left;text-indent:0;cursor:pointer}',
    '.flow .page-note-number{vertical-align:super;font-size:0.75em;margin-right:0.3em;line-height:0}',
    '.flow .page-note-fill{pointer-events:none}',
    '.flow .footnote-ref{cursor:pointer}',
    // A note's reference is marked in the document's accent on screen only; on
    // paper it is part of its sentence, in the sentence's colour.
    '@media print{.flow .footnote-ref{color:inherit}}',
    '.flow img[data-orvelpage-picked]{outline:2px solid #2f6fb3;outline-offset:2px}',
    '.flow [data-field="cite"][data-cite-note]{vertical-align:super;font-size:0.72em;line-height:0}',
    '.flow nav.s-contents{margin:0.6em 0 1em}',
    '.flow nav.s-contents ol{list-style:none;padding-left:0;margin:0}',
    '.flow nav.s-contents li{display:flex;align-items:baseline;margin-bottom:0.25em}',
    '.flow nav.s-contents li::after{content:"";order:2;flex:1;border-bottom:1px dotted #9aa3b2;margin:0 0.4em;min-width:1em}',
    '.flow nav.s-contents .toc-page{order:3;font-variant-numeric:tabular-nums}',
    '.flow nav.s-contents .toc-h2{padding-left:1.2em}',
    '.flow nav.s-contents .toc-h3{padding-left:2.4em}',
    '.flow nav.s-contents .toc-h4,.flow nav.s-contents .toc-h5,.flow nav.s-contents .toc-h6{padding-left:3.6em}',
    '.flow nav.s-contents .toc-empty{color:#8a93a3;font-style:italic}',
    '.flow nav.s-contents .toc-empty::after{display:none}',
    '.flow .s-caption [data-field="caption-label"]{font-weight:600}',
    '.flow math{font-family:"' + MATH_FAMILY + '",math}',
    // Bold rows, upright as TeX sets them: engines that follow MathML Core
    // ignore mathvariant on mstyle and slant single letters themselves.
    '.flow mstyle[mathvariant="bold"] *{font-weight:bold;text-transform:none}',
    // A section break's line, label and the strip that takes a click stand
    // out of the flow: the break takes no room, on screen as on paper. With
    // 13 px of its own it stood between a page's last line and its notes, and
    // pushed them past the page's foot.
    '.flow .s-sectionbreak{position:relative;height:0;border:0;cursor:pointer;pointer-events:auto}',
    '.flow .s-sectionbreak::before{content:"";position:absolute;left:0;right:0;top:0;height:12px;box-sizing:border-box;border-top:1px dashed rgba(60,90,160,0.6)}',
    '.flow .s-sectionbreak::after{content:"Section break";position:absolute;right:0;top:-0.75em;font:10px/1.2 system-ui,sans-serif;color:rgba(60,90,160,0.9);background:#fff;padding:0 4px}',
    '@media print{.flow .s-sectionbreak::before,.flow .s-sectionbreak::after{display:none}}',
    '.flow [data-field="xref"][data-xref-broken]{color:#c23049}',
    '.flow section[data-cite-bibliography] .cite-bibliography-entry{padding-left:2em;text-indent:-2em;margin-bottom:0.45em;text-align:left}',
    '.flow section[data-cite-bibliography] .cite-bibliography-empty{color:#8a93a3;font-style:italic}',
  ].join('\n');


  function px(n) {
    return Math.round(Number(n) * 1000) / 1000 + 'px';
  }

  // liveCss followed by the editing-only rules, for page geometry G (CSS pixels).
  function chromeCss(G) {
    const layer = '#' + PAGES_LAYER_ID;
    const headTop = px(G.headerAt);
    const footBottom = px(G.footerAt);
    return liveCss + '\n' + [
      '.flow [data-comment]{background:rgba(255,214,90,0.32);border-bottom:2px solid rgba(214,160,0,0.55)}',
      '.flow [data-comment].comment-active{background:rgba(255,196,0,0.55)}',
      '.flow ins[data-change]{color:#1d5fa8;text-decoration:underline rgba(29,95,168,0.6);background:none}',
      '.flow del[data-change]{color:#b42318;text-decoration:line-through}',
      'body.changes-final .flow del[data-change]{display:none}',
      'body.changes-final .flow ins[data-change]{color:inherit;text-decoration:none}',
      '@media print{.flow [data-comment]{background:none;border:0}}',
      'html,body{background:transparent}',
      // The frame is always as tall as its pages and never scrolls itself: the
      // workspace around it does (a scrollbar of its own would eat into the page).
      'html{overflow:hidden}',
      '.flow.painting,.flow.painting *{cursor:cell}',
      '.flow > .s-textbox{border:1px solid #d5dbe6;padding:6px 10px;box-sizing:border-box;background:#fff}',
      '.flow .doc-field[data-cite-unresolved]{text-decoration:underline dotted rgba(178,106,0,0.9);text-underline-offset:2px}',
      'body{position:relative;min-height:' + px(G.height) + '}',
      // The pages' layer has no height of its own (its pages stand out of it at
      // their own tops): stretched over the body, every line the flow gained or
      // lost changed its height and the engine laid out every page box again,
      // header and footer included (6 ms of a key at 300 pages).
      layer + '{position:absolute;top:0;left:0;right:0;height:0;z-index:0;pointer-events:none}',
      '.ruvivudod-page{position:absolute;left:0;width:' + px(G.width) + ';height:' + px(G.height) +
        ';background:#fff;box-shadow:0 1px 5px rgba(20,24,33,0.16),0 6px 18px rgba(20,24,33,0.06)}',
      '.ruvivudod-guides .ruvivudod-page::after{content:"";position:absolute;pointer-events:none;top:var(--pg-t,' + px(G.top) +
        ');bottom:var(--pg-b,' + px(G.bottom) + ');left:var(--pg-l,' + px(G.left) + ');right:var(--pg-r,' + px(G.right) +
        ');border:1px dashed rgba(194,48,73,0.35)}',
      '.ruvivudod-page .pg-head,.ruvivudod-page .pg-foot{position:absolute;left:var(--pg-l,' + px(G.left) + ');right:var(--pg-r,' + px(G.right) + ')}',
      '.ruvivudod-page .pg-head{top:var(--pg-ht,' + headTop + ')}',
      '.ruvivudod-page .pg-foot{bottom:var(--pg-fb,' + footBottom + ')}',
      '.ruvivudod-page .pg-background{position:absolute;inset:0;overflow:hidden;-webkit-print-color-adjust:exact;print-color-adjust:exact}',
      '.flow{position:relative;z-index:1;outline:none;margin:0;width:' + px(G.contentWidth) + ';margin-left:' + px(G.left) + '}',
      '.page-gap{pointer-events:none}',
      // A page-starting spacer has no margins, and the block after it none
      // above it: a page's text begins at its top margin, as it prints.
      '.flow>.page-gap{margin:0}.flow>[data-orvelpage-head]{margin-top:0!important}',
      '.s-pagebreak{height:0;margin:0;border-top:1px dashed rgba(194,48,73,0.5)}',
      '.s-figure{margin:0.6em 0}',
      '.s-footnotes{font-size:0.85em;color:#444;margin-top:1.6em;padding-top:0.6em;border-top:1px solid #d8dee9}',
      '.flow ::selection{background:rgba(194,48,73,0.22)}',
      '@media print{.page-gap{display:none}.page-gap[data-page-start]{display:block;break-before:page;height:' + px(G.top) +
        ';margin:0}.flow>[data-orvelpage-head]{margin-top:0}body{min-height:0}.ruvivudod-page{background:transparent;box-shadow:none}' +
        '.ruvivudod-guides .ruvivudod-page::after{display:none}.s-pagebreak{border:0}' + layer +
        '[data-print-backgrounds="off"] .pg-background{display:none}}',
      '@media print{' + EditorContext.emit('sectionPrintCss') +
        '.page-gap[data-page-start][data-gap-top]{height:var(--pg-gap-top)}}',
    ].join('\n');
  }

  root.EditorFrame = { BUNDLED_FAMILY, DOCUMENT_POLICY, get bundledCss() { return bundledCss; }, bundledFace,
    chromeCss, get embeddedPrintCss() { return embeddedPrintCss; }, facesForPaper,
    get facesInFlight() { return facesInFlight; }, facesLoading, holdPictures, keepTripleClickInBlock, liveCss,
    get mathCss() { return mathCss; }, mathFaceForEquations, mathFaceNow, mathFontFace, mount,
    get mountingRest() { return restToMount !== null; }, mountRest, pictureHolder, restNeedsOpening, restNodes, restToCome, takeEditsWhileMounting, wholeFlowNow,
    preloadBodyFace, serialise, setDocument, STORED_FOOTNOTES, underPolicy, get wordCss() { return wordCss; } };
})(typeof window !== 'undefined' ? window : globalThis);

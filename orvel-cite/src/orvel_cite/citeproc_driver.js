// The renderer's side inside JavaScriptCore: two output forms of our own over
// citeproc's text and HTML forms, one engine per style and form kept for the
// process's life, and one run function. Arguments arrive as JSON values and
// the answer leaves as JSON text; nothing is ever spliced into script.
//
// The HTML form escapes every text it writes, the items' and the style's and
// locale's alike, as citeproc's own HTML form does, and rich text inside a
// field (<i>, <sup> and the rest) becomes markup; the text form writes text
// as it is. A block (display="block") is a block of its own in HTML and set
// apart by spaces in text. A bibliography entry's first field is set apart by
// U+0002 and U+0003 so the native side can lay it out itself.
(function (global) {
  'use strict';

  const CSL = global.module.exports;
  const Formats = CSL.Output.Formats;

  function ours(base, html) {
    const form = Object.assign({}, base);
    form.bibstart = '';
    form.bibend = '';
    form['@bibliography/entry'] = (state, str) => str;
    form['@display/block'] = html ? (state, str) => '<div class="csl-block">' + str + '</div>' : (state, str) => ' ' + str + ' ';
    form['@display/indent'] = (state, str) => str;
    form['@display/right-inline'] = (state, str) => str;
    form['@display/left-margin'] = (state, str) => '\u0002' + str + '\u0003';
    delete form['@cite/entry'];
    return form;
  }
  Formats.orveltext = ours(Formats.text, false);
  Formats.orvelhtml = ours(Formats.html, true);

  let items = {};
  const sys = {
    retrieveItem: (id) => items[id],
    retrieveLocale: (lang) => global.orvelLocale(lang) || undefined,
  };
  const engines = {};

  function engineFor(key, xml, html) {
    const name = key + (html ? '\u0001html' : '\u0001text');
    let held = engines[name];
    if (!held) {
      const engine = new CSL.Engine(sys, xml);
      engine.setOutputFormat(html ? 'orvelhtml' : 'orveltext');
      held = engines[name] = { engine: engine, items: null, texts: {}, ids: [] };
    }
    return held;
  }

  // args: {key, xml, html, digest, items: [item], groups: [[cite]], bibliography}
  // answer: {citations: [text], bibliography: [[id, text]] or null, meta}
  function run(args) {
    const held = engineFor(args.key, args.xml, args.html);
    const engine = held.engine;
    items = {};
    const ids = [];
    for (const item of args.items) {
      items[item.id] = item;
      ids.push(item.id);
    }
    if (held.items !== args.digest) {
      // Works only added keep the registry (an insertion renders one work);
      // a work changed or gone starts it afresh.
      const texts = {};
      let kept = true;
      for (const item of args.items) texts[item.id] = JSON.stringify(item);
      for (const id of held.ids) if (texts[id] !== held.texts[id]) kept = false;
      if (!kept) {
        engine.updateItems([]);
        engine.tmp.loadedItemIDs = {};
      }
      engine.updateItems(ids);
      held.items = args.digest;
      held.texts = texts;
      held.ids = ids;
    }
    const citations = [];
    for (const group of args.groups) citations.push(engine.makeCitationCluster(group));
    let bibliography = null;
    if (args.bibliography && engine.bibliography && engine.bibliography.tokens.length) {
      const made = engine.makeBibliography();
      if (made) {
        bibliography = [];
        const entryIds = made[0].entry_ids;
        for (let i = 0; i < made[1].length; i += 1) {
          bibliography.push([String(entryIds[i][0]), made[1][i]]);
        }
      }
    }
    return JSON.stringify({ citations: citations, bibliography: bibliography });
  }

  global.orvelRun = (args) => {
    try {
      return run(args);
    } catch (e) {
      return JSON.stringify({ error: String((e && e.message) || e) });
    }
  };
})(globalThis);

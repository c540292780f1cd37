'use strict';
// A model's round trip through the page, as the Word roads take it: the
// manifest, the flow, the document stylesheet and the header and footer parts
// made from the model; the document part mounted as the editor opens one
// (cleaned by the sanitiser, its cuts merged); the flow, the parts and the
// stylesheet read back, completed by the export payload; and, when the native
// tool is built, both models read and written by the native side. The
// comparison takes the model's empty values (0, "", false, [], absent) as
// one, as the native reader does.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { plain, ROOT } = require('./docmodel-env.js');

const TOOL = path.join(ROOT, 'build', 'docmodel-roundtrip');
const NOW = '2026-01-02T03:04:05Z';

// Keys where a given 0 (or false) differs from none.
const GIVEN_ZERO = new Set(['spaceBeforePt', 'spaceAfterPt', 'firstLinePt', 'outline', 'numberAt', 'tableLook', 'indentPt', 'hangPt',
  'sizePt', 'bold', 'italic', 'beforePt', 'afterPt', 'restart']);

// The whole page side of a trip in `env` (a modelEnv): every piece it makes,
// and the model it gives back.
function pageTrip(env, model) {
  const { window: w, DocModel: M, parse } = env;
  const source = JSON.parse(JSON.stringify(model));
  const manifest = M.toManifest(source, NOW);
  const flowHtml = M.toFlow(source);
  const css = M.styleCss(source);
  const furniture = M.furnitureFromModel(source);
  const sectionFurniture = M.sectionFurnitureFromModel(source);
  const look = M.bodyLook(source);
  const part = w.PageDoc.serialise(w.PageDoc.parse(w.PageDoc.blank({ title: manifest.title, page: manifest.page,
    bodyFont: look.bodyFont, bodySize: look.bodySize, bodyLeading: look.bodyLeading })),
  { documentCss: '\n' + css + '\n', flow: '\n' + flowHtml + '\n' });
  const vocab = w.OrvelFormats.vocabulary('page');
  const cleaned = { part: w.DocSanitise.clean(part, vocab), furniture: {} };
  for (const [role, text] of Object.entries(furniture)) cleaned.furniture[role] = w.DocSanitise.cleanPart(text, vocab);
  for (const [id, parts] of Object.entries(sectionFurniture)) {
    for (const [role, text] of Object.entries(parts)) cleaned.furniture[id + '/' + role] = w.DocSanitise.cleanPart(text, vocab);
  }
  const doc = parse(cleaned.part.html);
  const flow = doc.getElementById('flow');
  w.Paginate.normalise(flow);
  const read = M.fromFlow(flow, manifest);
  const sectionBack = {};
  for (const [id, parts] of Object.entries(sectionFurniture)) sectionBack[id] = M.furnitureToModel(parts, parse);
  const documentCss = w.PageDoc.parse(cleaned.part.html).documentCss;
  const back = w.DocxPayload.build(read, Object.assign({
    bodyFont: source.bodyFont || '',
    bodySizePt: source.bodySizePt || 0,
    looks: M.looksOfCss(documentCss),
    headingNumbers: manifest.headingNumbers || [],
    headingLists: manifest.headingLists || [],
    header: source.header || '',
    footer: source.footer || '',
    furniture: M.furnitureToModel(furniture, parse),
    sectionFurniture: sectionBack,
    changes: source.changes || [],
    comments: source.comments || [],
    lang: M.wordLanguage(manifest),
  }, M.scriptLanguagesOf(manifest), M.scriptFontsOf(manifest), M.lineNumbersOf(manifest), M.sectionDirectionOf(manifest), M.protectionOf(manifest), M.settingsOf(manifest),
  M.tableStylesOf(manifest), M.widowDefaultOf(manifest)));
  return { manifest, flowHtml, css, furniture, sectionFurniture, part, cleaned, flow, back: plain(back) };
}

// The model as the native side reads and writes it, or null when the tool is
// not built; throws with the reason when the native side refuses it.
function native(model) {
  if (!fs.existsSync(TOOL)) return null;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'docmodel-trip-'));
  try {
    const file = path.join(dir, 'doc.json');
    fs.writeFileSync(file, JSON.stringify(model));
    try {
      return JSON.parse(execFileSync(TOOL, [file, 'Document'], { encoding: 'utf8', maxBuffer: 64 << 20 }));
    } catch (e) {
      throw new Error('the native side refused the model: ' + String(e.stdout || e.message).trim());
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function isEmpty(v, key) {
  if (v === undefined || v === null) return true;
  if (GIVEN_ZERO.has(key)) return false;
  if (v === 0 || v === '' || v === false) return true;
  if (Array.isArray(v)) return v.length === 0;
  if (typeof v === 'object') return Object.keys(v).every((k) => isEmpty(v[k], k));
  return false;
}

// Every place where two models differ, as "path: was -> now", the path's
// list positions given.
function differences(a, b, at, key, out) {
  const here = at || '';
  const list = out || [];
  if (isEmpty(a, key) && isEmpty(b, key)) return list;
  if (typeof a === 'number' && typeof b === 'number') {
    if (Math.abs(a - b) > 1e-4 * Math.max(1, Math.abs(a))) list.push(here + ': ' + a + ' -> ' + b);
    return list;
  }
  if (Array.isArray(a) && Array.isArray(b)) {
    for (let i = 0; i < Math.max(a.length, b.length); i++) differences(a[i], b[i], here + '.' + i, key, list);
    return list;
  }
  if (a && b && typeof a === 'object' && typeof b === 'object' && !Array.isArray(a) && !Array.isArray(b)) {
    for (const k of new Set(Object.keys(a).concat(Object.keys(b)))) differences(a[k], b[k], here ? here + '.' + k : k, k, list);
    return list;
  }
  if (a !== b) list.push(here + ': ' + JSON.stringify(a) + ' -> ' + JSON.stringify(b));
  return list;
}

// Whether a difference is one of the written losses: a loss's path has "*"
// for any one step and "**" for any steps.
function lossOf(losses, note, diff) {
  const pathText = diff.slice(0, diff.indexOf(': '));
  return losses.find((l) => {
    if (l.model !== '*' && l.model !== note) return false;
    const re = new RegExp('^' + l.path.split('.').map((s) => (s === '**' ? '.+' : s === '*' ? '[^.]+' : s.replace(/[$^\\()[\]{}|+?]/g, '\\$&'))).join('\\.') + '$');
    return re.test(pathText);
  }) || null;
}

module.exports = { pageTrip, native, differences, lossOf, NOW, TOOL };

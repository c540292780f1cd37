#!/usr/bin/env node
'use strict';
// Counts how the editor's files share names, for either layout it has had:
//
//   node tools/count-editor-names.js [CHECKOUT]
//
// A checkout with page/main/ (one joined scope: every top-level name of every
// file seen by all the others) is counted as that scope; one with page/editor/
// (page modules, each publishing one object) is counted from what each file
// names of another file's object, or of the context. Prints:
//   names     the names in the shared scope (joined) / the published members and
//             context members some other file uses (modules)
//   across    of those, the names used by a file of another group (modules;
//             the context's members and the hook names count once each)
//   refs      references between files: pairs (file, other file it uses)
//   mutual    pairs of files that use each other
//   later     references to a file that loads later
//   upward    references from a group to a group not below it (modules)
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(process.argv[2] || path.join(__dirname, '..'));
const espree = require(require.resolve('espree', { paths: [root, __dirname] }));
const scope = require(require.resolve('eslint-scope', { paths: [root, __dirname] }));

const parse = (text) => espree.parse(text, { ecmaVersion: 'latest', range: true });

function summary(edges, order, extra) {
  const keys = new Set(edges.map(([a, b]) => a + '\n' + b));
  const mutual = edges.filter(([a, b]) => a < b && keys.has(b + '\n' + a)).length;
  const later = edges.filter(([a, b]) => order.indexOf(b) > order.indexOf(a)).length;
  return { ...extra, refs: edges.length, mutual, later };
}

// page/main/: the joined scope's own variables, and which file uses which.
function joined() {
  const dir = path.join(root, 'page', 'main');
  const files = fs.readdirSync(dir).filter((f) => f.endsWith('.js')).sort();
  let text = '(function () {\n';
  const starts = [];
  for (const f of files) {
    starts.push([text.length, f]);
    text += fs.readFileSync(path.join(dir, f), 'utf8') + '\n';
  }
  text += '})();\n';
  const fileAt = (pos) => { let f = null; for (const [s, name] of starts) if (s <= pos) f = name; return f; };
  const sm = scope.analyze(parse(text), { ecmaVersion: 2022 });
  const fn = sm.scopes.find((s) => s.type === 'function');
  const edges = new Map();
  let used = 0;
  const vars = fn.variables.filter((v) => v.name !== 'arguments');
  for (const v of vars) {
    const owner = fileAt(v.defs[0].name.range[0]);
    let elsewhere = false;
    for (const r of v.references) {
      const user = fileAt(r.identifier.range[0]);
      if (user === owner) continue;
      elsewhere = true;
      edges.set(user + '\n' + owner, [user, owner]);
    }
    if (elsewhere) used++;
  }
  return summary(Array.from(edges.values()), files, { layout: 'page/main/ (one joined scope)', files: files.length, names: vars.length, usedElsewhere: used });
}

// page/editor/: the names of published objects each file reads.
function modules() {
  const { editorObjects, groupOf, mayUse } = require(path.join(root, 'tools', 'editor-groups.js'));
  const objects = editorObjects();
  const html = fs.readFileSync(path.join(root, 'page', 'index.html'), 'utf8');
  const files = Array.from(html.matchAll(/<script src="(editor\/[^"]+)"><\/script>/g), (m) => m[1]);
  const ownerFile = new Map(Array.from(objects, ([name, o]) => [name, o.file]));
  const edges = new Map();
  const shared = new Map();   // 'Object.member' -> Set of user files
  const hooks = new Set();
  const upward = [];
  for (const file of files) {
    const ast = parse(fs.readFileSync(path.join(root, 'page', file), 'utf8'));
    const use = (objName, member) => {
      const owner = ownerFile.get(objName);
      if (!owner || owner === file) return;
      edges.set(file + '\n' + owner, [file, owner]);
      if (!mayUse(groupOf('page/' + file), groupOf('page/' + owner))) upward.push(file + ' -> ' + objName);
      if (member) {
        const key = objName + '.' + member;
        if (!shared.has(key)) shared.set(key, new Set());
        shared.get(key).add(file);
      }
    };
    (function walk(node, parent) {
      if (!node || typeof node.type !== 'string') return;
      if (node.type === 'MemberExpression' && node.object.type === 'Identifier' && !node.computed) {
        use(node.object.name, node.property.name);
        if (node.object.name === 'EditorContext' && node.property.name === 'emit' && parent && parent.type === 'CallExpression' &&
          parent.arguments[0] && parent.arguments[0].type === 'Literal') hooks.add(parent.arguments[0].value);
      } else if (node.type === 'VariableDeclarator' && node.id.type === 'ObjectPattern' && node.init && node.init.type === 'Identifier') {
        for (const p of node.id.properties) if (p.key) use(node.init.name, p.key.name);
      } else if (node.type === 'Identifier' && objects.has(node.name) && !(parent && parent.type === 'MemberExpression')) {
        use(node.name, null);
      }
      for (const k of Object.keys(node)) {
        const v = node[k];
        if (Array.isArray(v)) v.forEach((c) => walk(c, node));
        else if (v && typeof v.type === 'string') walk(v, node);
      }
    })(ast, null);
  }
  const groupOfObject = (key) => groupOf('page/' + ownerFile.get(key.split('.')[0]));
  const across = Array.from(shared).filter(([key, users]) => Array.from(users).some((u) => groupOf('page/' + u) !== groupOfObject(key)));
  const groups = new Set(files.map((f) => groupOf('page/' + f)));
  const groupEdges = new Set(Array.from(edges.values()).map(([a, b]) => groupOf('page/' + a) + ' -> ' + groupOf('page/' + b))
    .filter((e) => e.split(' -> ')[0] !== e.split(' -> ')[1]));
  return summary(Array.from(edges.values()), files, {
    layout: 'page/editor/ (page modules)', files: files.length, groups: groups.size, names: shared.size,
    across: across.length,
    acrossContext: across.filter(([k]) => k.startsWith('EditorContext.')).length,
    hookNames: hooks.size,
    groupEdges: Array.from(groupEdges).sort(),
    upward: upward.length,
  });
}

const out = fs.existsSync(path.join(root, 'page', 'main')) ? joined() : modules();
process.stdout.write(JSON.stringify(out, null, 2) + '\n');

// Equations: a subset of LaTeX parsed once into a tree, written out as MathML
// for the page to draw and as OMML (Word's equation markup) for saving to Word.
// What is not understood is listed in `unknown` and shown as typed.
(function (root) {
  'use strict';

  const Text = root.PageText || require('./text.js');

  const MATHML_NS = 'http://www.w3.org/1998/Math/MathML';
  // Groups, fences, environments and arguments nest at most this deep; the
  // rest of the source is shown as typed, so a crafted source cannot exhaust
  // the stack of the parser or of the writers.
  const MAX_DEPTH = 256;

  const GREEK = {
    alpha: 'α', beta: 'β', gamma: 'γ', delta: 'δ', epsilon: '\u03f5', varepsilon: '\u03b5', zeta: 'ζ', eta: 'η',
    theta: 'θ', vartheta: 'ϑ', iota: 'ι', kappa: 'κ', lambda: 'λ', mu: 'μ', nu: 'ν', xi: 'ξ', pi: 'π', varpi: 'ϖ',
    rho: 'ρ', varrho: 'ϱ', sigma: 'σ', varsigma: 'ς', tau: 'τ', upsilon: 'υ', phi: '\u03d5', varphi: '\u03c6',
    chi: 'χ', psi: 'ψ', omega: 'ω', Gamma: 'Γ', Delta: 'Δ', Theta: 'Θ', Lambda: 'Λ', Xi: 'Ξ', Pi: 'Π',
    Sigma: 'Σ', Upsilon: 'Υ', Phi: 'Φ', Psi: 'Ψ', Omega: 'Ω',
  };

  const OPERATORS = {
    times: '×', div: '÷', pm: '±', mp: '∓', cdot: '\u22c5', ast: '∗', star: '⋆', circ: '∘', bullet: '\u2219',
    leq: '≤', le: '≤', geq: '≥', ge: '≥', neq: '≠', ne: '≠', approx: '≈', equiv: '≡', sim: '∼', simeq: '≃',
    cong: '≅', propto: '∝', ll: '≪', gg: '≫', infty: '∞', partial: '∂', nabla: '∇', prime: '\u2032',
    ldots: '…', cdots: '⋯', dots: '…', rightarrow: '→', to: '→', leftarrow: '←', gets: '←', leftrightarrow: '↔',
    Rightarrow: '⇒', Leftarrow: '⇐', Leftrightarrow: '⇔', implies: '⟹', iff: '⟺', mapsto: '↦', in: '∈',
    notin: '∉', ni: '∋', subset: '⊂', supset: '⊃', subseteq: '⊆', supseteq: '⊇', cup: '∪', cap: '∩',
    emptyset: '∅', forall: '∀', exists: '∃', neg: '¬', land: '∧', lor: '∨', angle: '∠', degree: '°', perp: '⊥',
    parallel: '∥', mid: '\u2223', langle: '⟨', rangle: '⟩', lfloor: '⌊', rfloor: '⌋', lceil: '⌈', rceil: '⌉',
    // The backslash character, which the Word reader writes as a fence.
    backslash: '\\',
  };

  const BIG = { sum: '∑', prod: '∏', coprod: '∐', int: '∫', iint: '∬', iiint: '∭', oint: '∮', bigcup: '⋃', bigcap: '⋂' };
  const INTEGRAL = new Set(['int', 'iint', 'iiint', 'oint']);

  const FUNCTIONS = new Set(['sin', 'cos', 'tan', 'cot', 'sec', 'csc', 'arcsin', 'arccos', 'arctan', 'sinh', 'cosh',
    'tanh', 'log', 'ln', 'lg', 'exp', 'lim', 'max', 'min', 'sup', 'inf', 'det', 'dim', 'ker', 'deg', 'gcd', 'arg',
    'Pr', 'mod']);

  // Name: [mark drawn in MathML, combining mark written to OMML].
  const ACCENTS = {
    bar: ['\u00af', '\u0305'], hat: ['^', '\u0302'], widehat: ['^', '\u0302'],
    tilde: ['~', '\u0303'], widetilde: ['~', '\u0303'], vec: ['\u2192', '\u20d7'], dot: ['\u02d9', '\u0307'],
    ddot: ['\u00a8', '\u0308'],
  };

  const SPACES = { ',': 0.1667, ':': 0.2222, ';': 0.2778, ' ': 0.3333, quad: 1, qquad: 2, '!': -0.1667 };

  const MATRICES = {
    matrix: ['', ''], pmatrix: ['(', ')'], bmatrix: ['[', ']'], Bmatrix: ['{', '}'], vmatrix: ['|', '|'],
    Vmatrix: ['‖', '‖'], cases: ['{', ''], smallmatrix: ['', ''],
  };

  const FENCE_CMDS = {
    langle: '⟨', rangle: '⟩', lfloor: '⌊', rfloor: '⌋', lceil: '⌈', rceil: '⌉', '{': '{', '}': '}', '|': '‖',
    vert: '|', Vert: '‖', backslash: '\\',
  };

  // Single-character commands that stand for a character. The ampersand is
  // among them: the Word reader escapes it so.
  const SYMBOL_CMDS = { '{': '{', '}': '}', '|': '‖', '%': '%', $: '$', '#': '#', '&': '&' };

  const PRESETS = [
    { name: 'Fraction', source: '\\frac{a}{b}' },
    { name: 'Power', source: 'x^{2}' },
    { name: 'Root', source: '\\sqrt{x}' },
    { name: 'Sum', source: '\\sum_{i=1}^{n} x_{i}' },
    { name: 'Integral', source: '\\int_{0}^{T} Q \\, dt' },
    { name: 'Quadratic', source: 'x = \\frac{-b \\pm \\sqrt{b^{2} - 4ac}}{2a}' },
    { name: 'Mean', source: '\\bar{x} = \\frac{1}{n} \\sum_{i=1}^{n} x_{i}' },
    { name: 'Manning', source: 'v = \\frac{1}{n} R^{2/3} S^{1/2}' },
    { name: 'Water balance', source: '\\Delta S = P - Q - ET' },
  ];

  // ---- Tokens ---------------------------------------------------------------------------

  function isLetter(ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
  function isDigit(ch) { return ch >= '0' && ch <= '9'; }

  // The source read by code point, so that a character outside the Basic
  // Multilingual Plane stays one character and no lone surrogate reaches the
  // OMML. Offsets are UTF-16 offsets into the source.
  function tokenize(source) {
    const src = String(source);
    const out = [];
    let i = 0;
    const at = (k) => String.fromCodePoint(src.codePointAt(k));
    while (i < src.length) {
      const ch = at(i);
      const start = i;
      if (ch === '\\') {
        i += 1;
        if (i >= src.length) break;
        if (isLetter(src[i])) {
          while (i < src.length && isLetter(src[i])) i += 1;
          out.push({ type: 'cmd', value: src.slice(start + 1, i), at: start, end: i });
        } else {
          const c = at(i);
          i += c.length;
          out.push({ type: 'cmd', value: c, at: start, end: i });
        }
      } else if (ch === '{' || ch === '}' || ch === '^' || ch === '_' || ch === '&') {
        i += 1;
        out.push({ type: ch, value: ch, at: start, end: i });
      } else if (/\s/u.test(ch)) {
        i += ch.length;
      } else if (isDigit(ch)) {
        while (i < src.length && isDigit(src[i])) i += 1;
        if (src[i] === '.' && isDigit(src[i + 1] || '')) {
          i += 1;
          while (i < src.length && isDigit(src[i])) i += 1;
        }
        out.push({ type: 'num', value: src.slice(start, i), at: start, end: i });
      } else if (isLetter(ch)) {
        i += 1;
        out.push({ type: 'ident', value: ch, at: start, end: i });
      } else if (ch === '\'') {
        i += 1;
        out.push({ type: 'op', value: '\u2032', at: start, end: i });
      } else {
        i += ch.length;
        out.push({ type: 'op', value: ch, at: start, end: i });
      }
    }
    return out;
  }

  // ---- Tree -----------------------------------------------------------------------------

  const row = (c) => ({ t: 'row', c });

  function Parser(tokens, source) {
    this.toks = Array.isArray(tokens) ? tokens : [];
    this.src = String(source ?? '');
    this.i = 0;
    this.depth = 0;
    this.unknown = [];
  }

  Parser.prototype.peek = function () { return this.toks[this.i]; };
  Parser.prototype.isCmd = function (name) {
    const t = this.toks[this.i];
    return !!t && t.type === 'cmd' && t.value === name;
  };

  // What is left of the source from the current token on, as typed; the
  // parse ends there.
  Parser.prototype.rest = function () {
    const t = this.peek();
    this.i = this.toks.length;
    return t ? { t: 'text', v: this.src.slice(t.at) } : null;
  };

  // Items until `stop` says so or the tokens end. At the top level a "}" with
  // no group open is passed over.
  Parser.prototype.items = function (stop) {
    const out = [];
    while (this.i < this.toks.length && !stop(this.peek())) {
      const item = this.scripted();
      if (item) out.push(item);
    }
    return out;
  };

  Parser.prototype.scripted = function () {
    const t = this.peek();
    if (t.type === '^' || t.type === '_' || t.type === '}') {
      // A script with nothing before it, or a stray closing brace.
      this.i += 1;
      return null;
    }
    let base = this.atom();
    let sub = null;
    let sup = null;
    let scripted = false;
    while (this.i < this.toks.length) {
      const s = this.peek();
      if (s.type !== '^' && s.type !== '_') break;
      this.i += 1;
      const arg = this.arg();
      if (s.type === '_') sub = arg; else sup = arg;
      scripted = true;
    }
    if (!scripted) return base;
    if (!base) base = row([]);
    if (base.t === 'big') {
      if (sub) base.sub = sub;
      if (sup) base.sup = sup;
      return base;
    }
    return { t: 'scripts', base, sub, sup };
  };

  // The argument of a command or script: the next atom, or an empty row when
  // none follows.
  Parser.prototype.arg = function () {
    const t = this.peek();
    if (!t || t.type === '}' || t.type === '^' || t.type === '_' || t.type === '&' ||
        (t.type === 'cmd' && (t.value === '\\' || t.value === 'end' || t.value === 'right'))) return row([]);
    return this.atom() || row([]);
  };

  Parser.prototype.atom = function () {
    if (this.depth >= MAX_DEPTH) return this.rest();
    this.depth += 1;
    try {
      return this.atomAt();
    } finally {
      this.depth -= 1;
    }
  };

  Parser.prototype.atomAt = function () {
    const t = this.peek();
    if (!t) return null;
    this.i += 1;
    switch (t.type) {
      case '{': {
        const c = this.items((x) => x.type === '}');
        if (this.peek()) this.i += 1;
        return row(c);
      }
      case 'num': return { t: 'num', v: t.value };
      case 'ident': return { t: 'id', v: t.value };
      case 'op': return { t: 'op', v: t.value };
      case '&': return { t: 'space', em: 1 };
      case 'cmd': return this.command(t.value);
      default: return null;
    }
  };

  Parser.prototype.command = function (name) {
    switch (name) {
      case 'frac': case 'dfrac': case 'tfrac': return { t: 'frac', n: this.arg(), d: this.arg() };
      case 'binom': case 'dbinom': case 'tbinom': return { t: 'binom', n: this.arg(), d: this.arg() };
      case 'begin': {
        const env = this.rawGroup().trim();
        if (Object.prototype.hasOwnProperty.call(MATRICES, env) || env === 'aligned') return this.matrix(env);
        const shown = '\\begin{' + env + '}';
        this.unknown.push(shown);
        return { t: 'text', v: shown };
      }
      case 'end':
        this.rawGroup();
        return null;
      case 'sqrt': {
        let index = null;
        const t = this.peek();
        if (t && t.type === 'op' && t.value === '[') {
          this.i += 1;
          index = row(this.items((x) => x.type === 'op' && x.value === ']'));
          if (this.peek()) this.i += 1;
        }
        return { t: 'sqrt', x: this.arg(), index };
      }
      case 'text': case 'textrm': case 'mbox': return { t: 'text', v: this.rawGroup() };
      case 'mathrm': case 'operatorname': return { t: 'id', v: this.rawGroup(), up: true };
      case 'mathbf': return { t: 'row', c: [this.arg()], bold: true };
      case 'mathit': return row([this.arg()]);
      case 'overline': return { t: 'overline', x: this.arg() };
      case 'left': return this.fence();
      case 'right': return null;
      case '\\': return { t: 'space', em: 1 };
      default: break;
    }
    const own = (table) => Object.prototype.hasOwnProperty.call(table, name);
    if (own(ACCENTS)) return { t: 'accent', name, x: this.arg() };
    if (own(SPACES)) return { t: 'space', em: SPACES[name] };
    if (own(SYMBOL_CMDS)) return { t: 'op', v: SYMBOL_CMDS[name] };
    if (own(BIG)) return { t: 'big', v: BIG[name], name, sub: null, sup: null };
    if (own(GREEK)) return { t: 'id', v: GREEK[name], up: name[0] >= 'A' && name[0] <= 'Z' };
    if (own(OPERATORS)) return { t: 'op', v: OPERATORS[name] };
    if (FUNCTIONS.has(name)) return { t: 'id', v: name, up: true, fn: true };
    this.unknown.push('\\' + name);
    return { t: 'text', v: '\\' + name };
  };

  // \left, the items up to its \right, and the closing fence when the \right
  // is there.
  Parser.prototype.fence = function () {
    const open = this.fenceChar();
    const x = row(this.items((x) => x.type === 'cmd' && x.value === 'right'));
    let close = '';
    if (this.isCmd('right')) {
      this.i += 1;
      close = this.fenceChar();
    }
    return { t: 'fence', open, close, x };
  };

  Parser.prototype.fenceChar = function () {
    const t = this.peek();
    if (!t || (t.type !== 'op' && t.type !== 'cmd')) return '';
    this.i += 1;
    if (t.type === 'op') return t.value === '.' ? '' : t.value;
    return Object.prototype.hasOwnProperty.call(FENCE_CMDS, t.value) ? FENCE_CMDS[t.value] : '';
  };

  // The text of a group as typed (the next token's value when no group
  // follows), with the backslash taken off escaped characters.
  Parser.prototype.rawGroup = function () {
    const t = this.peek();
    if (!t) return '';
    this.i += 1;
    if (t.type !== '{') return t.value;
    const src = this.src;
    let depth = 1;
    let k = t.end;
    for (; k < src.length; k++) {
      const c = src[k];
      if (c === '\\') { k += 1; continue; }
      if (c === '{') depth += 1;
      else if (c === '}' && --depth === 0) break;
    }
    const inner = src.slice(t.end, Math.min(k, src.length));
    while (this.i < this.toks.length && this.toks[this.i].at <= k) this.i += 1;
    return inner.replace(/\\([{}%$#&_ ])/g, '$1');
  };

  Parser.prototype.matrix = function (env) {
    const rows = [];
    let cells = [];
    let cell = [];
    let closedRow = false;
    while (this.i < this.toks.length) {
      const t = this.peek();
      if (t.type === '&') {
        this.i += 1;
        cells.push(row(cell));
        cell = [];
        closedRow = false;
      } else if (t.type === 'cmd' && t.value === '\\') {
        this.i += 1;
        cells.push(row(cell));
        rows.push(cells);
        cells = [];
        cell = [];
        closedRow = true;
      } else if (t.type === 'cmd' && t.value === 'end') {
        this.i += 1;
        this.rawGroup();
        break;
      } else if (t.type === '}') {
        this.i += 1;
      } else {
        const item = this.scripted();
        if (item) cell.push(item);
        closedRow = false;
      }
    }
    // The row after a closing \\ is dropped when it holds one empty cell.
    if (!(closedRow && cells.length === 0 && cell.length === 0)) {
      cells.push(row(cell));
      rows.push(cells);
    }
    if (env === 'aligned') return { t: 'aligned', rows };
    const fences = MATRICES[env];
    return { t: 'matrix', rows, open: fences[0], close: fences[1], left: env === 'cases' };
  };

  function parse(tokens, source) {
    const p = new Parser(tokens, source);
    const tree = row(p.items(() => false));
    return { tree, unknown: p.unknown };
  }

  // ---- MathML ---------------------------------------------------------------------------

  const esc = Text.escapeHtml;

  // Latin Modern Math's overbar: a rule 0.04em thick, 0.12em over the ink.
  const OVERLINE_STYLE = 'border-top: 0.04em solid; padding-top: 0.12em';
  const codePoints = (text) => Array.from(String(text)).length;
  const fenceMo = (ch) => '<mo fence="true" stretchy="true">' + esc(ch) + '</mo>';

  function mathml(node, display) {
    const m = (x) => mathml(x, display);
    switch (node.t) {
      case 'row': {
        const inner = node.c.map(m).join('');
        return node.bold ? '<mstyle mathvariant="bold">' + inner + '</mstyle>' : '<mrow>' + inner + '</mrow>';
      }
      case 'id':
        return node.up || codePoints(node.v) > 1
          ? '<mi mathvariant="normal">' + esc(node.v) + '</mi>'
          : '<mi>' + esc(node.v) + '</mi>';
      case 'num': return '<mn>' + esc(node.v) + '</mn>';
      // A hyphen drawn as the minus sign, as TeX draws it.
      case 'op': return '<mo>' + esc(node.v === '-' ? '\u2212' : node.v) + '</mo>';
      case 'text': return '<mtext>' + esc(node.v) + '</mtext>';
      case 'space': return '<mspace width="' + node.em + 'em"></mspace>';
      case 'frac': return '<mfrac>' + m(node.n) + m(node.d) + '</mfrac>';
      case 'binom':
        return '<mrow>' + fenceMo('(') + '<mfrac linethickness="0">' + m(node.n) + m(node.d) + '</mfrac>' + fenceMo(')') + '</mrow>';
      case 'sqrt':
        return node.index ? '<mroot>' + m(node.x) + m(node.index) + '</mroot>' : '<msqrt>' + m(node.x) + '</msqrt>';
      case 'scripts': return scriptsMl(m(node.base), node.sub && m(node.sub), node.sup && m(node.sup), false);
      case 'big': {
        const under = display && !INTEGRAL.has(node.name);
        const op = '<mo largeop="true" movablelimits="' + (under ? 'false' : 'true') + '">' + esc(node.v) + '</mo>';
        return scriptsMl(op, node.sub && m(node.sub), node.sup && m(node.sup), under);
      }
      // Every accent mark stretchy: WebKitGTK draws a mark that may not
      // stretch above and to the left of its base instead of over it (its
      // combining characters have no width of their own). The bar and the
      // arrow are the exceptions. WebKitGTK stacks the macron by its box,
      // whose ink sits 0.6em above its baseline, so over most letters it
      // floated half a line high: it keeps its own width, as in TeX, in a box
      // lowered onto its ink, which both engines set where the hat sits. The
      // arrow is the spacing arrow at half size, whose ink starts at its
      // baseline: a stretched arrow is as wide as an em whatever its base,
      // and the combining one floats half a line over capitals in WebKitGTK.
      case 'accent':
        if (node.name === 'bar') {
          return '<mover accent="true">' + m(node.x) + '<mpadded height="0.05em" depth="0em" voffset="-0.58em">' +
            '<mo stretchy="false">' + esc(ACCENTS.bar[0]) + '</mo></mpadded></mover>';
        }
        if (node.name === 'vec') {
          return '<mover accent="true">' + m(node.x) +
            '<mo stretchy="false" lspace="0" rspace="0" mathsize="50%">' + esc(ACCENTS.vec[0]) + '</mo></mover>';
        }
        return '<mover accent="true">' + m(node.x) + '<mo stretchy="true">' + esc(ACCENTS[node.name][0]) + '</mo></mover>';
      // A rule over the whole base at the font's rule thickness and gap (as
      // TeX sets it): neither engine stretches a macron or an overline
      // character across a row, and each draws it over one letter or none.
      // The border sits on the row's ink, which both engines take as its box.
      case 'overline':
        return '<mrow style="' + OVERLINE_STYLE + '">' + m(node.x) + '</mrow>';
      case 'fence':
        return '<mrow>' + (node.open ? fenceMo(node.open) : '') + m(node.x) + (node.close ? fenceMo(node.close) : '') + '</mrow>';
      case 'matrix': {
        const table = '<mtable' + (node.left ? ' columnalign="left"' : '') + '>' +
          node.rows.map((r) => '<mtr>' + r.map((cell) => '<mtd>' + m(cell) + '</mtd>').join('') + '</mtr>').join('') + '</mtable>';
        if (!node.open && !node.close) return table;
        return '<mrow>' + (node.open ? fenceMo(node.open) : '') + table + (node.close ? fenceMo(node.close) : '') + '</mrow>';
      }
      case 'aligned': return alignedMl(node, display);
      default: return '';
    }
  }

  function scriptsMl(base, sub, sup, under) {
    if (sub && sup) return under ? '<munderover>' + base + sub + sup + '</munderover>' : '<msubsup>' + base + sub + sup + '</msubsup>';
    if (sub) return under ? '<munder>' + base + sub + '</munder>' : '<msub>' + base + sub + '</msub>';
    if (sup) return under ? '<mover>' + base + sup + '</mover>' : '<msup>' + base + sup + '</msup>';
    return base;
  }

  // An aligned environment: cells alternately set right and left about the
  // alignment points, as LaTeX sets them.
  function alignedMl(node, display) {
    const paired = node.rows.some((r) => r.length >= 2);
    const rows = node.rows.map((r) => '<mtr>' + r.map((cell, j) => {
      const align = !paired ? '-webkit-center' : j % 2 === 0 ? '-webkit-right' : '-webkit-left';
      const left = paired && j % 2 === 0 && j !== 0 ? '1em' : '0';
      return '<mtd style="text-align: ' + align + '; padding-left: ' + left + '; padding-right: 0">' +
        cell.c.map((x) => mathml(x, display)).join('') + '</mtd>';
    }).join('') + '</mtr>');
    return '<mtable displaystyle="' + (display ? 'true' : 'false') + '">' + rows.join('') + '</mtable>';
  }

  // ---- OMML -----------------------------------------------------------------------------

  function ommlRun(text, upright, normal) {
    const pr = normal ? '<m:rPr><m:nor/></m:rPr>' : upright ? '<m:rPr><m:sty m:val="p"/></m:rPr>' : '';
    return '<m:r>' + pr + '<m:t xml:space="preserve">' + esc(text) + '</m:t></m:r>';
  }

  const arg = (name, inner) => '<' + name + '>' + inner + '</' + name + '>';
  const val = (name, v) => '<' + name + ' m:val="' + esc(v) + '"/>';
  const delim = (open, close, inner) =>
    '<m:d><m:dPr>' + val('m:begChr', open) + val('m:endChr', close) + '</m:dPr>' + inner + '</m:d>';

  function ommlRow(nodes) {
    let out = '';
    for (let k = 0; k < nodes.length; k++) {
      const n = nodes[k];
      if (n.t === 'big') {
        // The operator takes the item after it as its operand, as Word's
        // typing reads "∑x", unless that item is an operator.
        const next = nodes[k + 1];
        const operand = next && next.t !== 'op' ? next : null;
        if (operand) k += 1;
        out += ommlBig(n, operand);
      } else if (n.t === 'id' && n.fn && nodes[k + 1] && nodes[k + 1].t !== 'op' && nodes[k + 1].t !== 'big') {
        // A function name and its argument as Word's own function object, so
        // that Word and the reader see "sin" apart from the "x" after it.
        k += 1;
        out += '<m:func>' + arg('m:fName', ommlRun(n.v, true, false)) + arg('m:e', omml(nodes[k])) + '</m:func>';
      } else {
        out += omml(n);
      }
    }
    return out;
  }

  function ommlBig(n, operand) {
    const pr = '<m:naryPr>' + val('m:chr', n.v) + val('m:limLoc', INTEGRAL.has(n.name) ? 'subSup' : 'undOvr') +
      (n.sub ? '' : val('m:subHide', '1')) + (n.sup ? '' : val('m:supHide', '1')) + '</m:naryPr>';
    return '<m:nary>' + pr + arg('m:sub', n.sub ? omml(n.sub) : '') + arg('m:sup', n.sup ? omml(n.sup) : '') +
      arg('m:e', operand ? omml(operand) : '') + '</m:nary>';
  }

  function omml(node) {
    switch (node.t) {
      case 'row': return ommlRow(node.c);
      case 'id': return ommlRun(node.v, node.up || codePoints(node.v) > 1, false);
      case 'num': case 'op': return ommlRun(node.v, true, false);
      case 'text': return ommlRun(node.v, false, true);
      case 'space':
        if (!(node.em > 0)) return '';
        return ommlRun(node.em >= 1 ? '\u2003' : '\u2009', true, false);
      case 'frac': return '<m:f>' + arg('m:num', omml(node.n)) + arg('m:den', omml(node.d)) + '</m:f>';
      case 'binom':
        return delim('(', ')', arg('m:e', '<m:f><m:fPr>' + val('m:type', 'noBar') + '</m:fPr>' +
          arg('m:num', omml(node.n)) + arg('m:den', omml(node.d)) + '</m:f>'));
      case 'sqrt':
        return node.index
          ? '<m:rad>' + arg('m:deg', omml(node.index)) + arg('m:e', omml(node.x)) + '</m:rad>'
          : '<m:rad><m:radPr>' + val('m:degHide', '1') + '</m:radPr>' + arg('m:deg', '') + arg('m:e', omml(node.x)) + '</m:rad>';
      case 'scripts': {
        const e = arg('m:e', omml(node.base));
        if (node.sub && node.sup) return '<m:sSubSup>' + e + arg('m:sub', omml(node.sub)) + arg('m:sup', omml(node.sup)) + '</m:sSubSup>';
        if (node.sub) return '<m:sSub>' + e + arg('m:sub', omml(node.sub)) + '</m:sSub>';
        return '<m:sSup>' + e + arg('m:sup', omml(node.sup)) + '</m:sSup>';
      }
      case 'big': return ommlBig(node, null);
      case 'overline':
        return '<m:bar><m:barPr>' + val('m:pos', 'top') + '</m:barPr>' + arg('m:e', omml(node.x)) + '</m:bar>';
      case 'accent':
        return '<m:acc><m:accPr>' + val('m:chr', ACCENTS[node.name][1]) + '</m:accPr>' + arg('m:e', omml(node.x)) + '</m:acc>';
      case 'fence': return delim(node.open, node.close, arg('m:e', omml(node.x)));
      case 'matrix': return ommlMatrix(node);
      case 'aligned':
        return '<m:eqArr>' + node.rows.map((r) => arg('m:e', r.map((cell, j) => (j ? alignAt(omml(cell)) : omml(cell))).join(''))).join('') + '</m:eqArr>';
      default: return '';
    }
  }

  function ommlMatrix(node) {
    const cols = Math.max(1, ...node.rows.map((r) => r.length));
    if (node.left && cols === 1) {
      return delim('{', '', arg('m:e', '<m:eqArr>' + node.rows.map((r) => arg('m:e', omml(r[0]))).join('') + '</m:eqArr>'));
    }
    const pr = '<m:mPr><m:mcs><m:mc><m:mcPr>' + val('m:count', String(cols)) + val('m:mcJc', node.left ? 'left' : 'center') +
      '</m:mcPr></m:mc></m:mcs></m:mPr>';
    const rows = node.rows.map((r) => {
      let cells = '';
      for (let j = 0; j < cols; j++) cells += arg('m:e', r[j] ? omml(r[j]) : '');
      return arg('m:mr', cells);
    }).join('');
    const m = '<m:m>' + pr + rows + '</m:m>';
    return node.open || node.close ? delim(node.open, node.close, arg('m:e', m)) : m;
  }

  // An alignment point at the start of a cell: on its first run's properties
  // when it starts with a run, else on an empty run put in front.
  function alignAt(cell) {
    if (cell.startsWith('<m:r><m:rPr>')) {
      const end = cell.indexOf('</m:rPr>');
      return cell.slice(0, end) + '<m:aln/>' + cell.slice(end);
    }
    if (cell.startsWith('<m:r>')) return '<m:r><m:rPr><m:aln/></m:rPr>' + cell.slice('<m:r>'.length);
    return '<m:r><m:rPr><m:aln/></m:rPr></m:r>' + cell;
  }

  // ---- Entry ----------------------------------------------------------------------------

  // { mathml, omml, unknown } for a source: drawn as a display block unless
  // `options.display` is false.
  function render(source, options) {
    const display = !(options && typeof options === 'object' && options.display === false);
    const src = String(source ?? '');
    const parsed = parse(tokenize(src), src);
    return {
      mathml: '<math xmlns="' + MATHML_NS + '" display="' + (display ? 'block' : 'inline') + '">' + mathml(parsed.tree, display) + '</math>',
      omml: '<m:oMath>' + omml(parsed.tree) + '</m:oMath>',
      unknown: parsed.unknown,
    };
  }

  const Equations = { render, tokenize, parse, PRESETS, GREEK, OPERATORS };

  root.Equations = Equations;
  if (typeof module !== 'undefined' && module.exports) module.exports = Equations;
})(typeof window !== 'undefined' ? window : globalThis);

// The page's way into the native side, `window.__ORVEL__`: the shell injects this
// file at document start in the top frame, before the page's own scripts. Commands
// travel through one script message handler with reply, "orvel", as the JSON text
// {"cmd": name, "args": object}; the reply is {"ok": true, "value": …} or
// {"ok": false, "error": text}, and a command's promise rejects with the error text.
// The page's first ask of a start-up command is answered from the replies the
// shell hands over with the page (`__ORVEL_START__`), as long as the page is
// starting: once it takes typing, the replies left unasked are dropped, so a
// later ask (the time of File > New an hour on) gets today's answer.
// Events from the native side arrive through `__dispatch`. `testing` is true only
// when the shell registered its test-only "orvelTesting" handler. The shell holds
// the keys typed before the page takes typing; `takesTyping()` tells it the page's
// document is mounted and focused, and the held keys arrive, in order.
(function (root) {
  'use strict';

  if (root !== root.top || root.__ORVEL__) return;
  const handlers = root.webkit && root.webkit.messageHandlers;
  const channel = handlers && handlers.orvel;
  const post = channel ? channel.postMessage.bind(channel) : null;
  const testing = Boolean(handlers && handlers.orvelTesting);
  const typing = handlers && handlers.orvelTyping;
  const listeners = Object.create(null);

  // The replies the shell worked out before the page loaded (its start-up
  // commands), each handed out once, to the page's first ask of it.
  let starting = true;
  function earlyReply(cmd) {
    if (!starting) return null;
    const facts = root.__ORVEL_START__;
    if (!facts || !Object.prototype.hasOwnProperty.call(facts, cmd)) return null;
    const reply = facts[cmd];
    delete facts[cmd];
    return reply && typeof reply === 'object' ? reply : null;
  }

  // The text of a parked reply (or of one of its strings, parked apart), read
  // from its pieces in order.
  const LOST = 'the reply was lost on its way from the native side';
  function pieceUrl(name, k) {
    return new URL('/.reply/' + encodeURIComponent(name) + '/' + k, root.location.href);
  }

  // At most this many pieces are fetched (or strings sent) side by side (the
  // engine reads a scheme's answer a few kilobytes at a time), so a reply of
  // many strings does not hold all their bytes at once before any is read.
  const FETCHES_AT_ONCE = 8;
  let fetching = 0;
  const fetchWaiting = [];
  // Runs `start` (which answers a promise) once fewer than FETCHES_AT_ONCE run.
  function ahead(start) {
    if (fetching >= FETCHES_AT_ONCE) return new Promise((resolve) => { fetchWaiting.push(resolve); }).then(() => ahead(start));
    fetching++;
    const done = () => {
      fetching--;
      const next = fetchWaiting.shift();
      if (next) next();
    };
    return start().then((got) => { done(); return got; }, (err) => { done(); throw err; });
  }

  // A piece's bytes (`as` 'arrayBuffer'), or its text when it is the whole.
  function fetchPiece(url, as) {
    return ahead(() => root.fetch(url, { cache: 'no-store' }).then((response) => {
      if (!response.ok) throw LOST;
      return response[as]();
    }, () => { throw LOST; }));
  }

  // Each piece is decoded as soon as the pieces before it are, and its bytes
  // let go: holding every piece's bytes until the last arrived kept a large
  // reply (the model of a long Word file) in memory once more as bytes.
  function fetchText(name, pieces) {
    if (typeof name !== 'string' || !Number.isInteger(pieces) || pieces < 1) return Promise.reject(LOST);
    if (pieces === 1) return fetchPiece(pieceUrl(name, 0), 'text');
    const decoder = new TextDecoder();
    const texts = [];
    let decoded = Promise.resolve();
    // Every fetch is waited for, so that a failed one is never left unheard;
    // what is kept of each is only that it ended (a promise holds its value).
    const ended = [];
    for (let k = 0; k < pieces; k++) {
      const fetching = fetchPiece(pieceUrl(name, k), 'arrayBuffer');
      ended.push(fetching.then(() => null));
      decoded = decoded.then(() => fetching).then((bytes) => { texts.push(decoder.decode(bytes, { stream: k < pieces - 1 })); });
    }
    return Promise.all([decoded].concat(ended)).then(() => {
      const text = texts.join('');
      texts.length = 0;
      return text;
    });
  }

  // An answer's strings parked apart (`apart`: {name: pieces}) put back where
  // the answer names them ("\u0000" and the name), once every one is read.
  const MARK_LENGTH = 64;
  function putBack(answer) {
    const names = Object.keys(answer.apart);
    const strings = new Map();
    return Promise.all(names.map((name) => fetchText(name, answer.apart[name]).then((text) => {
      strings.set('\u0000' + name, text);
    }))).then(() => {
      // Only a short text starting with U+0000 is looked up: a long one would
      // be hashed whole to be looked for.
      const fill = (value) => (typeof value === 'string' && value.length <= MARK_LENGTH && value.charCodeAt(0) === 0 &&
        strings.has(value) ? strings.get(value) : value);
      const top = { value: fill(answer.value), error: fill(answer.error) };
      const open = [top];
      while (open.length) {
        const node = open.pop();
        if (!node || typeof node !== 'object') continue;
        for (const key of Object.keys(node)) {
          const value = node[key];
          if (typeof value === 'string') node[key] = fill(value);
          else if (value && typeof value === 'object') open.push(value);
        }
      }
      return { ok: answer.ok, value: top.value, error: top.error };
    });
  }

  // An answer read from its JSON text: a large one waits on the native side,
  // to be fetched in pieces, and its long strings apart.
  function settle(answer) {
    if (answer.ok && typeof answer.parked === 'string') {
      return fetchText(answer.parked, answer.pieces).then((text) => settle(JSON.parse(text)));
    }
    if (answer.apart && typeof answer.apart === 'object') return putBack(answer).then(settle);
    if (answer.ok) return answer.value;
    throw answer.error;
  }

  // Whether `args` holds a string longer than LONG_STRING. The walk gives up
  // past DEEPEST levels, more than the native side reads in a message: what
  // is that deep (a cycle, say) goes the plain way, and is refused as before.
  const LONG_STRING = 256 * 1024;
  const DEEPEST = 600;
  function holdsLong(args) {
    const open = [[args, 0]];
    while (open.length) {
      const [node, depth] = open.pop();
      if (typeof node === 'string') {
        if (node.length > LONG_STRING) return true;
      } else if (node && typeof node === 'object') {
        if (depth > DEEPEST) return false;
        for (const key of Object.keys(node)) open.push([node[key], depth + 1]);
      }
    }
    return false;
  }

  function randomName() {
    const bytes = root.crypto.getRandomValues(new Uint8Array(16));
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  }

  // A command whose arguments hold long strings (the pictures of a package
  // being saved) sends each of them ahead, in a request of its own, and names
  // them in their places ("\u0000" and the name): through the message channel
  // each was copied several times over on both sides.
  function sendApart(message) {
    const sent = [];
    const text = JSON.stringify(message, (key, value) => {
      if (typeof value !== 'string' || value.length <= LONG_STRING) return value;
      const name = randomName();
      sent.push({ name, value });
      return '\u0000' + name;
    });
    const lost = 'the arguments of command `' + message.cmd + '` were lost on their way to the native side';
    const sending = sent.map(({ name, value }) => ahead(() => root.fetch(new URL('/.apart/' + name, root.location.href),
      { method: 'POST', body: value, cache: 'no-store' }).then((response) => {
      if (!response.ok) throw lost;
    }, () => { throw lost; })));
    const names = sent.map((s) => s.name);
    sent.length = 0;
    return Promise.all(sending).then(() => text.slice(0, -1) + ',"apart":' + JSON.stringify(names) + '}');
  }

  let posting = Promise.resolve();
  function invoke(cmd, args) {
    const early = earlyReply(String(cmd));
    if (early) return early.ok ? Promise.resolve(early.value) : Promise.reject(early.error);
    if (!post) return Promise.reject('the shell is not available');
    const message = { cmd: String(cmd), args: args === undefined ? {} : args };
    let text;
    try {
      text = holdsLong(message.args) ? sendApart(message) : JSON.stringify(message);
    } catch (err) {
      return Promise.reject('invalid args for command `' + cmd + '`: ' + err.message);
    }
    // Posted in the order asked, a command sent after one whose strings are
    // still on their way waits for it (the native side handles them so).
    const ready = posting.then(() => text);
    posting = ready.then(() => {}, () => {});
    return ready.then(post).then((reply) => settle(JSON.parse(reply)));
  }

  // Resolves to the function that stops this handler; the native side counts
  // listeners per event so that it knows whether a close request is heard.
  function listen(name, handler) {
    const event = String(name);
    const list = listeners[event] || (listeners[event] = []);
    list.push(handler);
    return invoke('plugin:event|listen', { event }).then(() => {
      let done = false;
      return function unlisten() {
        if (done) return;
        done = true;
        const at = list.indexOf(handler);
        if (at >= 0) list.splice(at, 1);
        invoke('plugin:event|unlisten', { event }).catch(() => {});
      };
    });
  }

  // One event from the native side; a handler that throws does not stop the others.
  function dispatch(message) {
    const event = { event: message.event, payload: message.payload, id: message.id };
    for (const handler of (listeners[message.event] || []).slice()) {
      try {
        handler(event);
      } catch (err) {
        console.error(err);
      }
    }
  }

  function currentWindow() {
    const label = 'main';
    const op = (name, args) => invoke('plugin:window|' + name, Object.assign({ label }, args || {}));
    return {
      label,
      close: () => op('close'),
      destroy: () => op('destroy'),
      minimize: () => op('minimize'),
      toggleMaximize: () => op('toggle_maximize'),
      isMaximized: () => op('is_maximized'),
      startDragging: () => op('start_dragging'),
      startResizeDragging: (direction) => op('start_resize_dragging', { direction }),
      setTitle: (title) => op('set_title', { value: String(title) }),
      setBackgroundColor: (colour) => op('set_background_color', { value: colour }),
      innerSize: () => op('inner_size'),
      outerSize: () => op('outer_size'),
      scaleFactor: () => op('scale_factor'),
      title: () => op('title'),
      isFocused: () => op('is_focused'),
      onResized: (handler) => listen('orvel://resize', handler),
      onFocusChanged: (handler) => listen('orvel://focus', handler),
      // The window closes once the handler has run, unless it prevented that.
      onCloseRequested: (handler) => listen('orvel://close-requested', () => {
        let prevented = false;
        const request = { preventDefault: () => { prevented = true; } };
        Promise.resolve(handler(request)).then(() => {
          if (!prevented) op('destroy');
        });
      }),
    };
  }

  const api = {
    invoke,
    app: {
      getName: () => invoke('plugin:app|name'),
      getVersion: () => invoke('plugin:app|version'),
      getShellVersion: () => invoke('plugin:app|shell_version'),
      getIdentifier: () => invoke('plugin:app|identifier'),
    },
    event: {
      listen,
      emit: (name, payload) => invoke('plugin:event|emit', {
        event: String(name), payload: payload === undefined ? null : payload,
      }),
    },
    window: { getCurrent: currentWindow },
  };
  Object.defineProperty(api, 'testing', { value: testing, enumerable: true });
  Object.defineProperty(api, '__dispatch', { value: dispatch });
  Object.defineProperty(api, 'takesTyping', {
    value() {
      if (starting) {
        starting = false;
        const facts = root.__ORVEL_START__;
        if (facts && typeof facts === 'object') for (const cmd of Object.keys(facts)) delete facts[cmd];
      }
      if (typing) typing.postMessage('');
    },
  });
  Object.defineProperty(root, '__ORVEL__', { value: api, enumerable: true });
})(typeof window !== 'undefined' ? window : globalThis);

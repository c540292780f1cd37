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

  // The pieces of a parked reply, fetched side by side (the engine reads a
  // scheme's answer a few kilobytes at a time) and read in order.
  function fetchParked(name, pieces) {
    const lost = 'the reply was lost on its way from the native side';
    if (!Number.isInteger(pieces) || pieces < 1) return Promise.reject(lost);
    const fetches = [];
    for (let k = 0; k < pieces; k++) {
      const url = new URL('/.reply/' + encodeURIComponent(name) + '/' + k, root.location.href);
      fetches.push(root.fetch(url, { cache: 'no-store' }).then((response) => {
        if (!response.ok) throw lost;
        return response.arrayBuffer();
      }, () => { throw lost; }));
    }
    return Promise.all(fetches).then((buffers) => {
      const decoder = new TextDecoder();
      const text = buffers.map((b, k) => decoder.decode(b, { stream: k < buffers.length - 1 })).join('');
      buffers.length = 0;
      const answer = JSON.parse(text);
      if (answer.ok) return answer.value;
      throw answer.error;
    });
  }

  function invoke(cmd, args) {
    const early = earlyReply(String(cmd));
    if (early) return early.ok ? Promise.resolve(early.value) : Promise.reject(early.error);
    if (!post) return Promise.reject('the shell is not available');
    let text;
    try {
      text = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (err) {
      return Promise.reject('invalid args for command `' + cmd + '`: ' + err.message);
    }
    return post(text).then((reply) => {
      const answer = JSON.parse(reply);
      // A large reply waits on the native side, to be fetched in pieces.
      if (answer.ok && typeof answer.parked === 'string') return fetchParked(answer.parked, answer.pieces);
      if (answer.ok) return answer.value;
      throw answer.error;
    });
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

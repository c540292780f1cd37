// The global interface scripts the shell runs in a window's page before the
// page's own scripts. They talk to the native side through one script
// message handler with reply, "orvel", sending JSON text
// {"cmd": name, "args": object} and receiving {"ok": true, "value": …} or
// {"ok": false, "error": text}.
#include <string>
#include <vector>

#include "orvel_shell/context.h"

namespace orvel_shell {

const char* shell_version() { return "1.0.0"; }

namespace {

const char* const kCore = R"JS((function () {
  'use strict';
  if (window !== window.top || window.__ORVEL__) return;
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orvel;
  var post = handler ? handler.postMessage.bind(handler) : null;
  var listeners = Object.create(null);

  function invoke(cmd, args) {
    if (!post) return Promise.reject('the shell is not available');
    var text;
    try {
      text = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject('invalid args for command `' + cmd + '`: ' + e.message);
    }
    return post(text).then(function (reply) {
      var r = JSON.parse(reply);
      if (r.ok) return r.value;
      throw r.error;
    });
  }

  function listen(name, handler) {
    name = String(name);
    var list = listeners[name] || (listeners[name] = []);
    list.push(handler);
    return invoke('plugin:event|listen', { event: name }).then(function () {
      var done = false;
      return function unlisten() {
        if (done) return;
        done = true;
        var i = list.indexOf(handler);
        if (i >= 0) list.splice(i, 1);
        invoke('plugin:event|unlisten', { event: name }).catch(function () {});
      };
    });
  }

  // Called by the native side with one event.
  function dispatch(message) {
    var list = (listeners[message.event] || []).slice();
    var event = { event: message.event, payload: message.payload, id: message.id };
    list.forEach(function (h) {
      try { h(event); } catch (e) { console.error(e); }
    });
  }

  function current() {
    var label = 'main';
    function op(name, args) { return invoke('plugin:window|' + name, Object.assign({ label: label }, args || {})); }
    return {
      label: label,
      close: function () { return op('close'); },
      destroy: function () { return op('destroy'); },
      minimize: function () { return op('minimize'); },
      toggleMaximize: function () { return op('toggle_maximize'); },
      isMaximized: function () { return op('is_maximized'); },
      startDragging: function () { return op('start_dragging'); },
      startResizeDragging: function (dir) { return op('start_resize_dragging', { direction: dir }); },
      setTitle: function (t) { return op('set_title', { value: String(t) }); },
      setBackgroundColor: function (c) { return op('set_background_color', { value: c }); },
      innerSize: function () { return op('inner_size'); },
      outerSize: function () { return op('outer_size'); },
      scaleFactor: function () { return op('scale_factor'); },
      title: function () { return op('title'); },
      isFocused: function () { return op('is_focused'); },
      onResized: function (h) { return listen('orvel://resize', h); },
      onFocusChanged: function (h) { return listen('orvel://focus', h); },
      onCloseRequested: function (h) {
        return listen('orvel://close-requested', function (e) {
          var prevented = false;
          var ev = { preventDefault: function () { prevented = true; } };
          Promise.resolve(h(ev)).then(function () {
            if (!prevented) op('destroy');
          });
        });
      }
    };
  }

  var api = {
    invoke: invoke,
    app: {
      getName: function () { return invoke('plugin:app|name'); },
      getVersion: function () { return invoke('plugin:app|version'); },
      getShellVersion: function () { return invoke('plugin:app|shell_version'); },
      getIdentifier: function () { return invoke('plugin:app|identifier'); }
    },
    event: {
      listen: listen,
      emit: function (name, payload) { return invoke('plugin:event|emit', { event: String(name), payload: payload === undefined ? null : payload }); }
    },
    window: { getCurrent: current }
  };
  Object.defineProperty(api, 'testing', { value: @TESTING@, enumerable: true });
  Object.defineProperty(api, '__dispatch', { value: dispatch });
  Object.defineProperty(window, '__ORVEL__', { value: api, enumerable: true });
})();
)JS";

const char* const kDialog = R"JS((function () {
  'use strict';
  var o = window.__ORVEL__;
  if (!o || window !== window.top) return;
  function message(text, opts, buttons) {
    opts = typeof opts === 'string' ? { title: opts } : (opts || {});
    return o.invoke('plugin:dialog|message', {
      message: String(text), title: opts.title || null, kind: opts.kind || 'info', buttons: buttons
    });
  }
  Object.defineProperty(o, 'dialog', { enumerable: true, value: Object.freeze({
    message: function (text, opts) { return message(text, opts, 'ok').then(function () {}); },
    ask: function (text, opts) { return message(text, opts, 'yes-no'); },
    confirm: function (text, opts) { return message(text, opts, 'ok-cancel'); },
    open: function (opts) { return o.invoke('plugin:dialog|open', opts || {}); },
    save: function (opts) { return o.invoke('plugin:dialog|save', opts || {}); }
  }) });
})();
)JS";

const char* const kProcess = R"JS((function () {
  'use strict';
  var o = window.__ORVEL__;
  if (!o || window !== window.top) return;
  Object.defineProperty(o, 'process', { enumerable: true, value: Object.freeze({
    exit: function (code) { return o.invoke('plugin:process|exit', { code: code === undefined ? 0 : code }); },
    relaunch: function () { return o.invoke('plugin:process|restart', {}); }
  }) });
})();
)JS";

const char* const kUpdater = R"JS((function () {
  'use strict';
  var o = window.__ORVEL__;
  if (!o || window !== window.top) return;
  Object.defineProperty(o, 'updater', { enumerable: true, value: Object.freeze({
    check: function (opts) { return o.invoke('plugin:updater|check', opts || {}); }
  }) });
})();
)JS";

}  // namespace

std::vector<std::string> interface_scripts(bool testing) {
  std::string core = kCore;
  core.replace(core.find("@TESTING@"), 9, testing ? "true" : "false");
  return {core, kDialog, kProcess, kUpdater};
}

}  // namespace orvel_shell

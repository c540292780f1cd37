// RegistryMenu: a context menu's item list made from sections of entries
// that name commands of a command registry. A command id, or {command, ...}
// with item fields that override, becomes an item with the registry's label
// and icon; {group, icon, commands} becomes a submenu of the commands that
// remain; {item} is taken as it is. Empty sections are dropped and a
// separator goes between the sections that remain.
(function (root) {
  'use strict';

  const OVERRIDES = ['label', 'icon', 'shortcut', 'danger', 'disabled'];

  function applies(entry, context, all) {
    if (!entry) return false;
    const contexts = Array.isArray(entry.contexts) ? entry.contexts : [];
    if (!contexts.includes(context) && !contexts.includes('any')) return false;
    return entry.phone !== false || !!all;
  }

  function build(options) {
    const o = options || {};
    const registry = Array.isArray(o.registry) ? o.registry : [];
    const act = o.act || {};
    const byId = new Map(registry.map((c) => [c.id, c]));
    const call = (name, id, fallback) => (typeof act[name] === 'function' ? act[name](id) : fallback);

    function commandItem(ref) {
      const id = typeof ref === 'string' ? ref : ref && ref.command;
      const entry = byId.get(id);
      if (!applies(entry, o.context, o.all)) return null;
      const item = {
        label: entry.label,
        icon: entry.icon,
        disabled: call('blocked', id, false) || false,
        checked: !!call('active', id, false),
        action: () => call('run', id),
      };
      if (ref && typeof ref === 'object') {
        for (const k of OVERRIDES) if (Object.prototype.hasOwnProperty.call(ref, k)) item[k] = ref[k];
      }
      return item;
    }

    function entryItem(e) {
      if (e && typeof e === 'object' && e.item) return e.item;
      if (e && typeof e === 'object' && e.group) {
        const submenu = (e.commands || []).map(commandItem).filter(Boolean);
        return submenu.length ? { label: e.group, icon: e.icon, submenu } : null;
      }
      return commandItem(e);
    }

    const out = [];
    for (const section of Array.isArray(o.spec) ? o.spec : []) {
      const items = (Array.isArray(section) ? section : []).map(entryItem).filter(Boolean);
      if (!items.length) continue;
      if (out.length) out.push({ separator: true });
      out.push(...items);
    }
    return out;
  }

  const RegistryMenu = { build };

  root.RegistryMenu = RegistryMenu;
  if (typeof module !== 'undefined' && module.exports) module.exports = RegistryMenu;
})(typeof window !== 'undefined' ? window : globalThis);

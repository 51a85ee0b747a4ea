// What the store tests call in a store tab: the page's store backend through the calls of
// store_tab.cpp, as window.storeTab once the code runs (window.storeTabReady). Each store is a
// handle the test opens and closes.
'use strict';

window.Module = {
  onRuntimeInitialized() {
    const module = window.Module;
    const call = (name, result, args) => module.cwrap('store_tab_' + name, result, args);
    const open = call('open', 'number', ['string']);
    const raise = call('raise', 'number', ['number', 'string', 'number']);
    // The clock every tab of the browser shares, to a fraction of a millisecond.
    const now = () => performance.timeOrigin + performance.now();
    // Spins until the clock reads `at`, so that a tab does its part then and not at the next
    // turn of its event loop; says when it began and what it gave.
    const at = (time, work) => {
      while (now() < time) { /* waiting for the moment */ }
      const began = now();
      return { began, value: work() };
    };
    window.storeTab = {
      open,
      close: call('close', null, ['number']),
      raise,
      set: call('set', null, ['number', 'string', 'number']),
      setIfAbsent: call('set_if_absent', 'number', ['number', 'string', 'number']),
      get: call('get', 'number', ['number', 'string']),
      refresh: call('refresh', null, ['number']),
      raiseAt: (store, key, atLeast, time) => at(time, () => raise(store, key, atLeast)),
      // The same moment for one item per key, read and written as the page's store kept a
      // floor before floors had items of their own: the item as this tab sees it, the larger
      // of it and the floor written back.
      raiseOneItemAt: (name, key, atLeast, time) => at(time, () => {
        const item = name + '/' + key;
        const stored = /^int:(-?[0-9]+)$/.exec(localStorage.getItem(item) || '');
        const value = Math.max(atLeast, stored ? Number(stored[1]) : atLeast);
        localStorage.setItem(item, 'int:' + value);
        return value;
      }),
      now,
    };
    window.storeTabReady = true;
  },
};

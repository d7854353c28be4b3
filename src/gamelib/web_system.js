// web_system.js -- the browser's part of the game library layer, linked into kestrow.js
mergeInto(LibraryManager.library, {
  // The game hands the manual's name to the command interpreter. A browser has none; what such a
  // command does elsewhere is open the document, so this opens it in a tab. The tab is named,
  // so handing it over again while C is held shows the same tab instead of opening more.
  system: function(command) {
    if (!command)
      return 1;  // there is an interpreter
    window.open(UTF8ToString(command), 'kestrow-manual');
    return 0;
  },

  // Every sleep of the game, and every present (a sleep of 0 ms in SDL), hands control back to
  // the browser until it is over. Two things make the browser's waits longer than asked, where
  // Linux keeps to a fraction of a millisecond: a timer started from a timer's callback, as
  // each of these is, waits at least 4 ms, and timers fire late on a busy machine. So a present
  // comes back through a message posted to the page, at once after the browser's own work, and
  // each sleep is shortened by what the ones before it overran (up to one slow turn's worth),
  // so that a turn's pauses add up to what they are on Linux.
  $sleepOverrun: 0,
  emscripten_sleep__deps: ['$safeSetTimeout', '$callUserCallback', '$runtimeKeepalivePush',
                           '$runtimeKeepalivePop', '$sleepOverrun'],
  emscripten_sleep: function(ms) {
    Asyncify.handleSleep(function(wakeUp) {
      if (ms <= 0) {
        var channel = new MessageChannel();
        runtimeKeepalivePush();
        channel.port1.onmessage = function() {
          runtimeKeepalivePop();
          callUserCallback(wakeUp);
        };
        channel.port2.postMessage(0);
        return;
      }
      var start = performance.now();
      safeSetTimeout(function() {
        var overrun = sleepOverrun + performance.now() - start - ms;
        sleepOverrun = Math.min(Math.max(overrun, 0), 340);
        wakeUp();
      }, Math.max(ms - sleepOverrun, 0));
    });
  },
});

// SDL's Web Audio device calls two of Emscripten's helpers from its own JavaScript, where the
// linker cannot see them; Emscripten's own build of SDL asks for them, ours does so here.
// Without them opening the device throws, and the game stops after its first frame.
DEFAULT_LIBRARY_FUNCS_TO_INCLUDE.push('$autoResumeAudioContext', '$dynCall');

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
});

// What the page's scripts find on the window beyond the DOM: the other
// scripts of the site (lang.js, messages.js, engine.js) and the browser's
// file pickers, which not every browser has.

/** lang.js: the language tables, by code; each maps a key to its text. */
interface Window {
  vvLang?: { [code: string]: { [key: string]: any } };
  // For automation and the browser's console (web/page/log_view.js, clips.js).
  vvPageLog?: () => string;
  vvPageClips?: (withShown?: boolean) => object[];
  // Where the browser has them (Chromium).
  showSaveFilePicker?: (options?: object) => Promise<FileSystemFileHandle>;
  showDirectoryPicker?: (options?: object) => Promise<FileSystemDirectoryHandle>;
}

/** messages.js (web/messages_table.py): the console texts' English meanings, by each text's start, from the manual. */
declare var VV_MESSAGES: { prefix: string, meaning: string }[] | undefined;

/** engine.js (web/wrap_worker.cmake): the worker's whole script as one function, started from its text. */
declare function vvWorkerMain(): void;

interface FileSystemFileHandle {
  createWritable(): Promise<FileSystemWritableFileStream>;
}
interface FileSystemDirectoryHandle {
  getFileHandle(name: string, options?: { create?: boolean }): Promise<FileSystemFileHandle>;
}

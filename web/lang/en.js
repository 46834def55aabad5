// The page's texts in English. One table per language: a file in web/lang/
// is a language of the page (the build joins them into lang.js). Keys that
// start with "_" describe the table itself. {name} marks are filled in by
// vvI18n.t(key, { name: ... }).
(self.vvLang = self.vvLang || {}).en = {
  _name: "English", // in its own language, for the switch
  _lang: "en", // the <html lang> it sets
  _meanings: "en", // the console's lines keep their English meaning beside them

  // The page around the pick
  title: "Velmora Voice Extractor",
  lead: "Saves the voice clips of the game disc as WAV files. Everything runs on this computer: nothing is uploaded, and the page works without a network once loaded.",
  noscript: "This page needs JavaScript (and WebAssembly) to run the extractor on your machine.",
  language: "Language",
  skipToClips: "Skip to the clips",
  skipClips: "Skip the list of clips",
  dropArea: "Input",
  dropIntro: "Pick a disc image (.iso, .bin, .img, .mdf, .nrg, .chd; a .cue, .ccd or .mds together with its data files), or the .SND files of the disc, or drop them here.",
  dropHere: "Drop a disc image, its files or its folder here",
  pickFiles: "Disc image or files:",
  pickFolder: "A folder that is the disc's root:",
  messages: "Messages",
  clips: "Clips",
  progressLabel: "Progress",

  // The pass
  nothing: "Nothing picked yet.",
  reading: "Reading {what}…",
  readingFiles: "{n} files",
  progress: "Voice files done: {done} of {files}; read {read} of {total}; clips ready: {wavs}.",
  timeLeft: "About {time} left.",
  timeUnknown: "Estimating the time left…",
  seconds: "{s} s",
  minutesSeconds: "{m} min {s} s",
  hoursMinutes: "{h} h {m} min",
  finished: " Finished.", // after the progress line
  summary: "{files} voice files: {failed} failed. {clips} clips extracted, ready to play or save; {read} read.",
  summaryAllRead: "{files} voice files, all read. {clips} clips extracted, ready to play or save; {read} read.",
  failedRun: "Nothing could be read: see the messages.",
  cancelRun: "Cancel",
  runCancelled: "Cancelled after {done} of {files} voice files; nothing of this pass is kept. Pick again to read them.",
  stopped: "The page stopped: {why}",
  workerFailed: "the worker failed",
  meaningOf: "Meaning",

  // Why nothing could be read, shown where the status is. {path} is the
  // picked image, sheet or descriptor; {kind} its kind's words ("kind." keys).
  "reason.notImage": "{path} cannot be opened as a disc image (ISO, raw BIN/IMG, cue sheet, CloneCD, Alcohol, Nero or CHD).",
  "reason.unreadable": "{path} cannot be opened for reading.",
  "reason.missingData": "{path} is {kind} whose data file {file} was not picked. Pick {file} together with the {sheet} (or pick the folder that holds both).",
  "reason.modeNotRead": "{path} is {kind} whose last session's first data track (track {track}) is in mode {mode}, which this program does not read.",
  "reason.malformedLine": "Line {line} of the cue sheet {path} cannot be read.",
  "reason.damaged": "{path} is {kind} whose descriptor is damaged.",
  "reason.damagedFile": "{path} is {kind} whose descriptor {file} is damaged.",
  "reason.noDataTrack": "{path} is {kind} without a data track.",
  "reason.noVolume": "{path} is {kind} whose data track holds no readable ISO 9660 file system.",
  "reason.chd": "{path} is a CHD file, which this program does not read.",
  "reason.chdParent": "{path} is a CHD file made against a parent image, which is not read: run chdman copy to make it whole.",
  "reason.chdVersion": "{path} is a CHD file of version {line}, which is not read: run chdman copy to bring it to version 5.",
  "reason.chdHardDisk": "{path} is a CHD file of a hard disk, not of a CD or DVD.",
  "reason.chdLaserdisc": "{path} is a CHD file of a laserdisc, not of a CD or DVD.",
  "reason.chdGdrom": "{path} is a CHD file of a GD-ROM, which this program does not read.",
  "reason.chdCodec": "{path} is a CHD file compressed with the codec {mode}, which this program does not read.",
  "reason.chdDamaged": "{path} is a CHD file whose header, hunk map or metadata is damaged.",
  "reason.chdShort": "{path} is a CHD file that is cut short: it ends before its hunk map or metadata.",
  "reason.chdUnbuilt": "{path} is a CHD file, which this build of the page does not read (it was made without the codec libraries).",
  "reason.noSnd": "There is no .SND file in {folder}.",
  "reason.notFound": "{path} does not exist.",
  "reason.unlisted": "The files of {folder} cannot be listed.",
  "reason.noSndPicked": "None of the picked files is a .SND file, and none is a disc image.",
  "reason.emptyFolder": "The picked folder is empty.",
  "reason.unknown": "Nothing could be read: see the messages.",
  "kind.iso": "an ISO image",
  "kind.raw": "a raw image",
  "kind.cue": "a cue sheet",
  "kind.ccd": "a CloneCD image",
  "kind.mds": "an Alcohol image",
  "kind.nrg": "a Nero image",
  "kind.chd": "a CHD file",
  "kind.folder": "a folder",
  "sheet.cue": ".cue sheet",
  "sheet.ccd": ".ccd file",
  "sheet.mds": ".mds file",
  "name.notWindows": "{name}: Windows cannot hold this name as a file name, so its WAV files are not saved.",

  // The clips
  failedFile: " (failed)",
  failedClip: "failed",
  play: "Play {name}",
  save: "Save",
  saveThis: "Save this clip",
  saveClip: "Save {name}",
  waveform: "Waveform of {name}",
  clipLength: "{t}", // m:ss.cc
  filter: "Find clips by name:",
  clipCount: "{shown} of {all} clips",
  clipFailed: "{name} could not be made again from the picked files.",
  clipKeys: "Enter or Space plays the clip, S saves it; the arrow keys move through the list.",

  // Saving
  saveAll: "Save all as ZIP",
  saveFolder: "Save all into a folder…",
  saveCancel: "Cancel saving",
  savingLabel: "Saving",
  saving: "Saving: {done} of {all} WAV files, {bytes}…",
  savingTimeLeft: "Saving: {done} of {all} WAV files, {bytes}; about {time} left…",
  savedZip: "Saved {done} WAV files in {name}.",
  savedFolder: "Saved {done} WAV files into {name}.",
  savedFailed: " {failed} could not be made again and are marked failed.",
  savedDownload: "The ZIP is being downloaded: {done} WAV files.",
  cancelled: "Saving was cancelled.",
  saveError: "Saving stopped: {why}",
  tooLarge: "This browser could not hold a ZIP of {size} to download it. Save into a folder, or use a browser that can write to a file you pick.",
  zipName: "velmora-voices.zip",

  // Installing and working offline
  install: "Install as an app",
  installed: "Installed: it opens from your apps and works without a network.",
  offlineReady: "Ready to work offline.",
  updateReady: "A new version of the page is ready; it is used from the next visit.",
  offlineFile: "Opened from a file: this page works offline as it is.",

  // What a pass or a save left, once it did not end whole.
  runCancelledLog: "— Cancelled after {done} of {files} voice files: none of the clips above is kept, and nothing was saved. Pick again to extract them.",
  keptFile: " {name} is incomplete: it holds {done} of {all} WAV files, without the ZIP's directory. Save again for a whole ZIP.",
  keptDownload: " The download {name} was ended as failed after {done} of {all} WAV files. Save again for a whole ZIP.",
  keptNothing: " Nothing was downloaded.",
  keptFolder: " {done} of {all} WAV files are saved in {name}, the last {last}; the one being written was not kept.",
  keptFolderNone: " No WAV file was saved in {name}.",
  downloadCancelled: "the download was cancelled in the browser",
  // A console line's meaning on the page, where it differs from the
  // manual's: the page writes nothing until a save.
  "meaning.done > ": "The clip is extracted: ready to play or save (nothing is on disk until it is saved).",
  "meaning.Success > ": "Every voice of the voice file is extracted.",

  // The log
  copyLog: "Copy the messages",
  saveLog: "Save the messages",
  logCopied: "Copied {n} lines.",
  logCopyFailed: "This browser did not let the page copy; select the messages (Ctrl+A inside them) and copy.",
  logName: "velmora-voice-messages.txt",
  stopKey: "Escape stops playing; P goes to the player.",
};

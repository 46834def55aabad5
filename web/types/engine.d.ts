// What the compiled core gives web/worker.js (its --pre-js): the runtime's
// globals emscripten defines around it, and the core's exports
// (web/web_main.cc, web/wav_measure.cc, web/clip_source.cc).

/** The module object worker.js hands to the runtime, with what it adds. */
interface VvModule {
  noInitialRun: boolean;
  print(t: string): void;
  printErr(t: string): void;
  onRuntimeInitialized(): void;
  // Called by the core (platform/*_wasm.cc) through EM_JS/EM_ASM.
  vvOut(bytes: Uint8Array): void;
  vvListed(name: string, size: number): void;
  vvRefused(why: number, kind: string, path: string, file: string, folder: string,
            line: number, track: number, mode: string): void;
  vvCreate(path: string): number;
  vvWrite(id: number, head: number, headLen: number, body: number, bodyLen: number): number;
  vvExists(path: string): number;
  vvReplace(from: string, to: string): number;
  vvRemove(path: string): void;
  // Added by the runtime.
  ccall(name: string, returns: string | null, args: string[], values: unknown[]): any;
  _malloc(n: number): number;
  _vv_crc32(crc: number, at: number, n: number): number;
  _vv_measure_new(): number;
  _vv_measure(measure: number, at: number, n: number): void;
  _vv_measure_fact(measure: number, k: number): number;
  _vv_measure_head(measure: number): number;
  _vv_measure_wave(measure: number): number;
  _vv_measure_free(measure: number): void;
  _vv_voice_bytes(voice: number): number;
  _vv_voice_piece(voice: number, from: number, countAt: number): number;
}

declare var HEAP8: Int8Array;
declare var HEAPU8: Uint8Array;
declare var HEAPU32: Uint32Array;

interface VvWorkerfsNode { contents: Blob }
declare var WORKERFS: {
  reader: FileReaderSync;
  stream_ops: {
    read(stream: { node: VvWorkerfsNode }, buffer: Uint8Array, offset: number, length: number, position: number): number;
  };
};
declare var FS: {
  mkdir(path: string): void;
  mount(type: unknown, options: { blobs: { name: string, data: Blob }[] }, at: string): void;
};

// How the page and its worker talk: every message each side posts, written
// down once. The page (web/page/) and the worker (web/worker.js) both name
// these types on what they post and what they take, and the type check
// (web/tsconfig.json, web/tsconfig.worker.json) holds both sides to them.
// Types only: nothing here runs, and the site does not ship this file.
//
// A pass:
//   page                                  worker
//                                <-- ready            (the core is compiled)
//   run {files, drive}          -->
//                                <-- listed ...       (each voice file the pass goes through)
//                                <-- listed-all
//                                <-- refused          (why the drive lists nothing; at most once)
//                                <-- batch ...        (log bytes, clips, at most every 40 ms)
//                                <-- crashed          (the core stopped; the log so far stands)
//                                <-- finished {status}
// After it, any number of:
//   get {req, from, off, max, spare} --> <-- got {req, segs, bytes}    (the WAVs, in order, to save)
//   clip {req, id}                   --> <-- clip {req, id, blob}      (one WAV, to play or save)
// A request's answer carries its req. The page ends a worker by terminating
// it (Cancel, a new pick); the worker never ends by itself.
//
// The streamed download (the page and web/sw.js, over a MessagePort; see
// web/download_contract.md) is here too: DownloadToWorker, DownloadToPage.
"use strict";

/**
 * A picked file, at its path under the drive's root ("VOICE/A.SND").
 * @typedef {{ path: string, blob: Blob }} PickedFile
 */

/**
 * One clip of the pass, as the page indexes it: its WAV's name, its voice
 * file (in the order of the listed messages), its WAV's size and CRC-32, its
 * length in seconds (-1 when its header tells none) and where its waveform
 * (160 lowest, then 160 highest samples, in 128ths of full scale) is in its
 * batch's waves (-1 for none).
 * @typedef {{ id: number, name: string, file: number, size: number, crc: number,
 *             secs: number, wave: number }} ClipEntry
 */

/**
 * A piece of a save: bytes at..at+len of the answer are clip id's WAV from
 * byte off (end: its last byte is among them); ok false: the clip cannot be
 * made again, and none of its bytes are in this answer (checked before its
 * first byte goes).
 * @typedef {{ id: number, ok: true, off: number, at: number, len: number, end: boolean }
 *         | { id: number, ok: false }} Segment
 */

/**
 * Where the pass's time went (ms), and when (ms since the epoch) its stages
 * began, for the benchmark.
 * @typedef {{ pass: number, read: number, write: number,
 *             at: { script: number, ready?: number, run?: number, pass?: number, passEnd?: number } }} Stages
 */

/**
 * What the page posts to the worker.
 * @typedef {{ type: "run", files: PickedFile[], drive: string }
 *         | { type: "get", req: number, from: number, off: number, max: number, spare: ArrayBuffer | null }
 *         | { type: "clip", req: number, id: number }} ToWorker
 */

/**
 * The core's reason that the drive lists nothing (disc/disc_refusal.h's fields).
 * @typedef {{ type: "refused", why: number, kind: string, path: string, file: string, folder: string,
 *             line: number, track: number, mode: string }} Refusal
 */

/**
 * The answers to get and clip.
 * @typedef {{ type: "got", req: number, segs: Segment[], bytes?: Uint8Array }} GotAnswer
 * @typedef {{ type: "clip", req: number, id: number, blob: Blob | null }} ClipAnswer
 */

/**
 * What the worker posts to the page. batch: the log's bytes since the last
 * (null for none), the clips indexed since, their waveforms, the input's
 * bytes read so far and the wasm memory's size.
 * @typedef {{ type: "ready" }
 *         | { type: "listed", name: string, size: number }
 *         | { type: "listed-all" }
 *         | Refusal
 *         | { type: "batch", out: Uint8Array | null, clips: ClipEntry[], waves: Int8Array, read: number, wasm: number }
 *         | { type: "crashed", message: string }
 *         | { type: "finished", status: number, stages: Stages }
 *         | GotAnswer
 *         | ClipAnswer} FromWorker
 */

/**
 * The streamed download: what the page posts on its port to the service
 * worker, after { type: "vv-download", id, name } to the worker itself.
 * @typedef {{ type: "vv-download", id: string, name: string, size?: number }} DownloadOpen
 * @typedef {{ type: "chunk", chunk: Uint8Array } | { type: "done" } | { type: "abort" }} DownloadToWorker
 * @typedef {{ type: "ready" } | { type: "pull" } | { type: "cancel" }} DownloadToPage
 */

// Requests to the worker and their answers, matched by number; and the one
// way the page posts to a worker, in web/protocol.js's terms.

/** @param {Worker} w @param {ToWorker} m @param {Transferable[]} [transfer] */
function tell(w, m, transfer) {
  w.postMessage(m, transfer || []);
}

/** @type {Map<number, { ok: (m: GotAnswer | ClipAnswer) => void, bad: (e: Error) => void }>} */
var asked = new Map();
var nextReq = 1;

/**
 * Asks the worker; the answer is the message that carries the request's number.
 * @overload
 * @param {{ type: "get", from: number, off: number, max: number, spare: ArrayBuffer | null }} message
 * @param {Transferable[]} [transfer]
 * @returns {Promise<GotAnswer>}
 */
/**
 * @overload
 * @param {{ type: "clip", id: number }} message
 * @returns {Promise<ClipAnswer>}
 */
/**
 * @param {{ type: "get", from: number, off: number, max: number, spare: ArrayBuffer | null } | { type: "clip", id: number }} message
 * @param {Transferable[]} [transfer]
 * @returns {Promise<any>}
 */
function ask(message, transfer) {
  return new Promise(function (ok, bad) {
    if (!worker) {
      bad(new Error(say("workerFailed")));
      return;
    }
    var req = nextReq++;
    asked.set(req, { ok: ok, bad: bad });
    tell(worker, /** @type {ToWorker} */ (Object.assign({ req: req }, message)), transfer);
  });
}

/** @param {GotAnswer | ClipAnswer} m */
function answered(m) {
  var a = asked.get(m.req);
  if (!a) return;
  asked.delete(m.req);
  a.ok(m);
}

/** @param {string} why */
function dropAsked(why) {
  asked.forEach(function (a) { a.bad(new Error(why)); });
  asked.clear();
}

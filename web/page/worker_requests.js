// Requests to the worker and their answers, matched by number.

var asked = new Map();
var nextReq = 1;

function ask(message, transfer) {
  return new Promise(function (ok, bad) {
    if (!worker) {
      bad(new Error(say("workerFailed")));
      return;
    }
    var req = nextReq++;
    message.req = req;
    asked.set(req, { ok: ok, bad: bad });
    worker.postMessage(message, transfer || []);
  });
}

function answered(m) {
  var a = asked.get(m.req);
  if (!a) return;
  asked.delete(m.req);
  a.ok(m);
}

function dropAsked(why) {
  asked.forEach(function (a) { a.bad(new Error(why)); });
  asked.clear();
}

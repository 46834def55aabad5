// Taking the log away: its Copy and Save buttons give every line as text
// (UTF-8, a line break after each); Ctrl+A inside the log selects the log,
// not the page; and a selection in it copies as its lines, though only the
// lines near the screen are drawn.

var logTools = document.createElement("div");
logTools.className = "actions log-tools";
var copyButton = document.createElement("button");
copyButton.type = "button";
copyButton.setAttribute("data-i18n", "copyLog");
var saveLogButton = document.createElement("button");
saveLogButton.type = "button";
saveLogButton.setAttribute("data-i18n", "saveLog");
var logToolsSaid = document.createElement("span");
logToolsSaid.setAttribute("role", "status");
logTools.append(copyButton, saveLogButton, logToolsSaid);
log.before(logTools);

/** @type {() => string} */
var logToolsNow = function () { return ""; };
/** @param {() => string} words */
function setLogToolsSaid(words) {
  logToolsNow = words;
  logToolsSaid.textContent = words();
}

// The selection, where it is the whole log: Ctrl+A's, which selects what is
// drawn of it and stands for every line.
var logAll = false;

/** @param {KeyboardEvent} e */
function selectAllKey(e) {
  return (e.ctrlKey || e.metaKey) && !e.altKey && !e.shiftKey && (e.key === "a" || e.key === "A");
}

log.addEventListener("keydown", function (e) {
  if (!selectAllKey(e)) return;
  e.preventDefault();
  var range = document.createRange();
  range.selectNodeContents(logSpace);
  var sel = window.getSelection();
  sel.removeAllRanges();
  sel.addRange(range);
  logAll = true;
});

// The line a boundary of a selection is in, and where in its text: -1 when
// it is outside the drawn lines.
/** @param {Node} node @param {number} offset @returns {{ n: number, at: number }} */
function lineAt(node, offset) {
  var el = node.nodeType === Node.ELEMENT_NODE ? /** @type {Element} */ (node) : node.parentElement;
  var line = el && el.closest(".line");
  if (!line || !logSpace.contains(line)) return { n: -1, at: 0 };
  return { n: Number(line.getAttribute("data-n")), at: node.nodeType === Node.TEXT_NODE ? offset : 0 };
}

// What a copy in the log gives: every line when the log is selected whole;
// else the selected part of each line selected, each ending in a break.
/** @returns {string | null} null: the selection is not in the log */
function selectedLog() {
  var sel = window.getSelection();
  if (!sel || sel.rangeCount === 0 || sel.isCollapsed) return null;
  var r = sel.getRangeAt(0);
  // Ctrl+A's selection, as long as it stands (any other is the user's own,
  // of what they see).
  if (logAll && r.startContainer === logSpace && r.startOffset === 0 && r.endContainer === logSpace) return logText();
  logAll = false;
  if (!log.contains(r.commonAncestorContainer)) return null;
  var from = lineAt(r.startContainer, r.startOffset), to = lineAt(r.endContainer, r.endOffset);
  if (from.n < 0 || to.n < 0) return null;
  if (from.n === to.n) return lines[from.n].slice(from.at, to.at);
  var text = lines[from.n].slice(from.at) + "\n" + logText(from.n + 1, to.n);
  var lastEnd = r.endContainer.nodeType === Node.TEXT_NODE ? to.at : lines[to.n].length;
  return text + lines[to.n].slice(0, lastEnd);
}

log.addEventListener("copy", function (e) {
  var text = selectedLog();
  if (text === null || !e.clipboardData) return;
  e.clipboardData.setData("text/plain", text);
  e.preventDefault();
});

copyButton.addEventListener("click", async function () {
  var text = logText();
  var n = lines.length;
  try {
    await navigator.clipboard.writeText(text);
    setLogToolsSaid(function () { return say("logCopied", { n: count(n) }); });
  } catch (e) {
    setLogToolsSaid(function () { return say("logCopyFailed"); });
  }
});

saveLogButton.addEventListener("click", function () {
  var a = document.createElement("a");
  a.href = URL.createObjectURL(new Blob([logText()], { type: "text/plain;charset=utf-8" }));
  a.download = say("logName");
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
});

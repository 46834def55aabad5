// Three ZIP readers we did not write, on one archive: Info-ZIP's unzip,
// 7-Zip and libarchive's bsdtar. Each gives its verdict, the names it lists
// and (7-Zip) the entries' times, in a UTF-8 locale so that the names come
// out as they are.
import { spawnSync } from "node:child_process";
import fs from "node:fs";

const env = { ...process.env, LANG: "C.UTF-8", LC_ALL: "C.UTF-8" };

function run(cmd, args, input) {
  const r = spawnSync(cmd, args, { env, maxBuffer: 1 << 28, input: input && fs.readFileSync(input) });
  return { status: r.status, out: r.stdout.toString("utf8"), err: r.stderr.toString("utf8") };
}

export function zipReaders(file) {
  const unzipT = run("unzip", ["-t", "-q", file]);
  const unzipNames = run("unzip", ["-Z1", file]);
  const sevenT = run("7z", ["t", file]);
  const sevenL = run("7z", ["l", "-slt", file]);
  const bsdtar = run("bsdtar", ["-tf", file]);
  const paths = [], times = [];
  for (const line of sevenL.out.split("\n").slice(sevenL.out.split("\n").indexOf("----------"))) {
    if (line.startsWith("Path = ")) paths.push(line.slice(7));
    if (line.startsWith("Modified = ")) times.push(line.slice(11));
  }
  return {
    unzip: { ok: unzipT.status === 0 && /No errors detected/.test(unzipT.out), names: unzipNames.out.split("\n").filter(Boolean), say: unzipT.out + unzipT.err },
    "7z": { ok: sevenT.status === 0 && /Everything is Ok/.test(sevenT.out) && !/Warning|Error/i.test(sevenT.out + sevenT.err), names: paths, times, say: sevenT.out + sevenT.err },
    bsdtar: { ok: bsdtar.status === 0 && bsdtar.err === "", names: bsdtar.out.split("\n").filter(Boolean), say: bsdtar.err },
  };
}

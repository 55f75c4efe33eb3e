// The npm side of the process benchmark's M3U comparison: reads the list file, parses it with
// m3u-parser-generator (the fastest of the IPTV list readers on npm on the benchmark's lists) and
// prints its figures on one line as the program's side does.
//
//   node parse_m3u.mjs <file>
import { readFileSync } from 'node:fs';
import { M3uParser } from 'm3u-parser-generator';

const started = process.hrtime.bigint();
const text = readFileSync(process.argv[2], 'utf8');
const items = new M3uParser().parse(text).medias.length;
const parseMs = Number(process.hrtime.bigint() - started) / 1e6;
// The process's own high-water mark of resident memory, as the program reports its own.
const peakKiB = Number(/VmHWM:\s+(\d+)/.exec(readFileSync('/proc/self/status', 'utf8'))[1]);
console.log(`items=${items} load_ms=${parseMs} peak_rss_MB=${((peakKiB * 1024) / 1e6).toFixed(1)}`);

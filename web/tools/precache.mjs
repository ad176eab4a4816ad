// precache.mjs: the page's service worker, written by the build as the last step of the page.
// It lists every file of the built page (DIR), whatever the earlier steps put there, and names
// the worker's cache after a hash of their paths and contents and of the worker's own source, so
// that any change to the page makes a new cache and a new worker, which the browser takes up on
// the next visit. Writes DIR/sw.js: the list and the version, then web/sw.js.
//
//     node web/tools/precache.mjs DIR
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, relative, sep } from 'node:path';

const WorkerName = 'sw.js';
const WorkerSource = new URL('../sw.js', import.meta.url);

// Every file under directory but the worker itself, as URL paths relative to it, sorted.
export function pageFiles(directory) {
    return readdirSync(directory, { recursive: true, withFileTypes: true })
        .filter((entry) => entry.isFile())
        .map((entry) => relative(directory, join(entry.parentPath ?? entry.path, entry.name)))
        .map((path) => path.split(sep).join('/'))
        .filter((path) => path !== WorkerName)
        .sort();
}

function main([directory]) {
    if (!directory) {
        console.error('usage: node precache.mjs DIR');
        return 2;
    }
    const source = readFileSync(WorkerSource, 'utf8');
    const files = pageFiles(directory);
    if (!files.includes('index.html')) {
        console.error(`precache.mjs: ${directory} has no index.html`);
        return 1;
    }
    const hash = createHash('sha256').update(source);
    for (const file of files) {
        const content = readFileSync(join(directory, file));
        hash.update(`${file}\0${content.length}\0`).update(content);
    }
    const precache = { version: hash.digest('hex').slice(0, 16), files };
    writeFileSync(
        join(directory, WorkerName),
        `// Written by web/tools/precache.mjs: the built page's files and their hash.\n` +
            `const Precache = ${JSON.stringify(precache, null, 1)};\n\n${source}`,
    );
    console.log(`precache: ${files.length} files, version ${precache.version}`);
    return 0;
}

process.exitCode = main(process.argv.slice(2));

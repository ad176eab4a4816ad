// precache.mjs: the page's service worker, written by the build as the last step of the page.
// The worker keeps the files of the build's list of the page (DIR/page-files.json: every file the
// earlier steps put there, and "./", the page's address), and names its cache after a hash of
// their paths and contents and of the worker's own source, so that any change to the page makes
// a new cache and a new worker, which the browser takes up on the next visit. Writes DIR/sw.js:
// the list and the version, then web/sw.js.
//
//     node web/tools/precache.mjs DIR
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const ListName = 'page-files.json';
const WorkerName = 'sw.js';
const WorkerSource = new URL('../sw.js', import.meta.url);

function main([directory]) {
    if (!directory) {
        console.error('usage: node precache.mjs DIR');
        return 2;
    }
    let files;
    try {
        files = JSON.parse(readFileSync(join(directory, ListName), 'utf8'));
    } catch (error) {
        console.error(`precache.mjs: cannot read the page's list ${ListName}: ${error.message}`);
        return 1;
    }
    if (!files.includes('index.html') || files.includes(WorkerName)) {
        console.error(`precache.mjs: ${ListName} must name index.html and not ${WorkerName}`);
        return 1;
    }
    const source = readFileSync(WorkerSource, 'utf8');
    const hash = createHash('sha256').update(source);
    for (const file of files) {
        // "./" is the address of index.html, which the list also names.
        const content = file.endsWith('/') ? Buffer.alloc(0) : readFileSync(join(directory, file));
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

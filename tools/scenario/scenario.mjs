// scenario.mjs: the scenario of scenario.c, played by a JavaScript host on the WebAssembly module
// (lumora.wasm), printing the same digest lines byte for byte.
//
//     node tools/scenario/scenario.mjs MODULE.wasm
//
// The host code and the scenario are the page's own (web/src/plugin-host.js, web/src/scenario.js);
// here node instantiates the module with its WASI imports instead of the page's clock.
import { readFile } from 'node:fs/promises';
import process from 'node:process';
import { WASI } from 'node:wasi';

import { playScenario } from '../../web/src/scenario.js';

async function loadPlugin(path) {
    const module = await WebAssembly.compile(await readFile(path));
    const wasi = new WASI({ version: 'preview1', args: [], env: {}, returnOnExit: true });
    const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
    wasi.initialize(instance); // calls _initialize: the module's own start-up
    return instance.exports;
}

async function main(args) {
    if (args.length !== 1) {
        console.error('usage: node scenario.mjs MODULE.wasm');
        return 2;
    }
    let exports;
    try {
        exports = await loadPlugin(args[0]);
    } catch (error) {
        console.error(`scenario.mjs: cannot load ${args[0]}: ${error.message}`);
        return 1;
    }
    const { lines, failures } = playScenario(exports);
    process.stdout.write(lines.join('\n') + '\n');
    if (failures !== 0) {
        console.error(`scenario.mjs: ${failures} faults of the module`);
        return 1;
    }
    return 0;
}

process.exitCode = await main(process.argv.slice(2));

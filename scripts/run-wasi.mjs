// Runs a WASI command module under node, with this process's arguments and environment, and exits
// with the module's exit code:   node scripts/run-wasi.mjs PROGRAM.wasm [ARGUMENT...]
import { readFile } from 'node:fs/promises';
import process from 'node:process';
import { WASI } from 'node:wasi';

const [program, ...args] = process.argv.slice(2);
if (!program) {
    console.error('usage: run-wasi.mjs PROGRAM.wasm [ARGUMENT...]');
    process.exit(2);
}

let module;
try {
    module = await WebAssembly.compile(await readFile(program));
} catch (error) {
    console.error(`run-wasi: cannot load ${program}: ${error.message}`);
    process.exit(2);
}

const wasi = new WASI({ version: 'preview1', args: [program, ...args], env: process.env, returnOnExit: true });
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
process.exitCode = wasi.start(instance);

// page.js: the page's start. It loads the module as a host does and then either plays the
// show (the player) or, with ?selftest, plays the scenario and compares its digest lines.
import { InstantiatePlugin, ReadDescriptor } from './plugin-host.js';
import { ShowMessage } from './message.js';
import { LoadConverter } from './picture.js';

async function Fetch(file) {
    const response = await fetch(file);
    if (!response.ok) {
        throw new Error(`Cannot load ${file}: the server answered ${response.status}.`);
    }
    return response.arrayBuffer();
}

// The plug-in module and, over its memory, the page's picture converter.
async function LoadModule() {
    const [plugin, converter] = await Promise.all([Fetch('lumora.wasm'), Fetch('rgba.wasm')]);
    const exports = await InstantiatePlugin(plugin);
    return { exports, converter: await LoadConverter(exports, converter) };
}

async function Main() {
    const params = new URLSearchParams(location.search);
    const { exports, converter } = await LoadModule();
    if (params.has('selftest')) {
        const { RunSelfTest } = await import('./selftest.js');
        await RunSelfTest(exports, LoadModule, params);
        return;
    }
    const plugin = ReadDescriptor(exports, exports.QueryModule());
    const { Player } = await import('./player.js');
    new Player(exports, plugin, converter, params).Start();
}

Main().catch((error) => ShowMessage(error.message || String(error)));

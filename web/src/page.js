// page.js: the page's start. It loads the module as a host does and then either plays the
// show (the player) or, with ?selftest, plays the scenario and compares its digest lines.
import { InstantiatePlugin, ReadDescriptor } from './plugin-host.js';
import { ShowMessage } from './message.js';

const ModuleFile = 'lumora.wasm';

async function LoadModule() {
    const response = await fetch(ModuleFile);
    if (!response.ok) {
        throw new Error(`Cannot load the plug-in (${ModuleFile}): the server answered ${response.status}.`);
    }
    return InstantiatePlugin(await response.arrayBuffer());
}

async function Main() {
    const params = new URLSearchParams(location.search);
    const exports = await LoadModule();
    if (params.has('selftest')) {
        const { RunSelfTest } = await import('./selftest.js');
        await RunSelfTest(exports, LoadModule, params);
        return;
    }
    const plugin = ReadDescriptor(exports, exports.QueryModule());
    const { Player } = await import('./player.js');
    new Player(exports, plugin, params).Start();
}

Main().catch((error) => ShowMessage(error.message || String(error)));

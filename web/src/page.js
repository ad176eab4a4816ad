// page.js: the page's start. It loads the module as a host does and then either plays the
// show (the player) or, with ?selftest, plays the scenario and compares its digest lines. With
// ?tap the player's calls into the module are also kept for the tests (tap.js). It registers the
// service worker (sw.js), which keeps the page for use offline.
import { instantiatePlugin, readDescriptor } from './plugin-host.js';
import { showMessage } from './message.js';
import { loadConverter } from './picture.js';

async function fetchFile(file) {
    const response = await fetch(file);
    if (!response.ok) {
        throw new Error(`Cannot load ${file}: the server answered ${response.status}.`);
    }
    return response.arrayBuffer();
}

// The plug-in module and, over its memory, the page's picture converter.
async function loadModule() {
    const [plugin, converter] = await Promise.all([
        fetchFile('lumora.wasm'),
        fetchFile('rgba.wasm'),
    ]);
    const exports = await instantiatePlugin(plugin);
    return { exports, converter: await loadConverter(exports, converter) };
}

// A song opened or dropped while the module still loads: kept, and handed to the player once it
// starts. Open works meanwhile too; the player's own handlers take over from stop().
function keepEarlySong() {
    const early = { file: null };
    const file = document.getElementById('file');
    const open = document.getElementById('open-button');
    const changed = () => {
        early.file = file.files[0] ?? early.file;
        file.value = '';
    };
    const dropped = (event) => {
        event.preventDefault();
        early.file = event.dataTransfer.files[0] ?? early.file;
    };
    const over = (event) => event.preventDefault();
    const choose = () => file.click();
    file?.addEventListener('change', changed);
    open?.addEventListener('click', choose);
    document.addEventListener('dragover', over);
    document.addEventListener('drop', dropped);
    early.stop = () => {
        file?.removeEventListener('change', changed);
        open?.removeEventListener('click', choose);
        document.removeEventListener('dragover', over);
        document.removeEventListener('drop', dropped);
        return early.file;
    };
    return early;
}

async function main() {
    const params = new URLSearchParams(location.search);
    const early = keepEarlySong();
    const { exports, converter } = await loadModule();
    if (params.has('selftest')) {
        early.stop();
        const { runSelfTest } = await import('./selftest.js');
        await runSelfTest(exports, loadModule, params);
        return;
    }
    const plugin = readDescriptor(exports, exports.QueryModule());
    let onSavedFrame = null;
    if (params.has('tap')) {
        const { tapPlugin, tapSavedFrames } = await import('./tap.js');
        tapPlugin(exports, plugin);
        onSavedFrame = tapSavedFrames();
    }
    const { Player } = await import('./player.js');
    const player = new Player(exports, plugin, converter, params, loadModule, onSavedFrame);
    player.start();
    const song = early.stop();
    if (song) {
        player.play(song);
    }
}

// Where the browser has service workers (and the page is served over http(s)), the page keeps its
// files for the next visit offline; without one it works as before, online only.
function keepForOffline() {
    if ('serviceWorker' in navigator) {
        navigator.serviceWorker
            .register('sw.js')
            .catch((error) => console.warn(`The page will not work offline: ${error.message}`));
    }
}

keepForOffline();
main().catch((error) => showMessage(error.message || String(error)));

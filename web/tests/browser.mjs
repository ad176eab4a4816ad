// browser.mjs: the real parts the page's tests and speed run need: the repo's own server for
// build/web on a free port of 127.0.0.1, a private sound server, Debian's chromium, headless,
// driven by playwright-core, and Debian's Firefox ESR, headless, driven by puppeteer-core.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { once } from 'node:events';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

export const ChromiumPath = process.env.LUMORA_CHROMIUM || '/usr/bin/chromium';

// Starts a private sound server (scripts/sound-server.sh) in a folder of its own: answers its
// PULSE_SERVER and a function that stops it and removes the folder.
export async function startSoundServer() {
    const folder = mkdtempSync(join(tmpdir(), 'lumora-sound-'));
    const said = execFileSync('scripts/sound-server.sh', ['start', folder], { encoding: 'utf8' });
    const pulseServer = /^PULSE_SERVER=(\S+)$/m.exec(said)?.[1];
    const stop = () => {
        execFileSync('scripts/sound-server.sh', ['stop', folder]);
        rmSync(folder, { recursive: true, force: true });
    };
    if (!pulseServer) {
        stop();
        throw new Error(`the sound server said "${said}"`);
    }
    return { pulseServer, stop };
}

// Starts scripts/serve-web.py on a free port; answers its address and a function that stops it.
export async function startServer(directory = 'build/web') {
    const server = spawn('python3', ['scripts/serve-web.py', directory, '0'], {
        stdio: ['ignore', 'pipe', 'inherit'],
    });
    const lines = createInterface({ input: server.stdout });
    const [first] = await Promise.race([
        once(lines, 'line'),
        once(server, 'exit').then(([code]) => {
            throw new Error(`the page's server exited with status ${code}`);
        }),
    ]);
    const address = /^serving (http:\S+)$/.exec(first)?.[1];
    if (!address) {
        server.kill();
        throw new Error(`the page's server said "${first}"`);
    }
    const stop = async () => {
        // Once ended by the signal, its exitCode stays null: signalCode tells it has gone.
        if (server.exitCode === null && server.signalCode === null) {
            server.kill('SIGTERM');
            await once(server, 'exit');
        }
    };
    return { address, stop };
}

// Headless chromium. As root (as in CI), chromium refuses to start with its sandbox, so
// --no-sandbox is passed there; a normal user keeps the sandbox.
function chromiumArgs(extraArgs) {
    const args = ['--autoplay-policy=no-user-gesture-required', ...extraArgs];
    if (process.getuid && process.getuid() === 0) {
        args.push('--no-sandbox');
    }
    return args;
}

export async function launchChromium(extraArgs = []) {
    return chromium.launch({
        executablePath: ChromiumPath,
        headless: true,
        args: chromiumArgs(extraArgs),
    });
}

// Chromium with a profile in userDataDir, as a user's browser (a context that is not incognito,
// where chromium offers to install an app): answers the one browser context.
export async function launchChromiumProfile(userDataDir, options = {}) {
    return chromium.launchPersistentContext(userDataDir, {
        executablePath: ChromiumPath,
        headless: true,
        args: chromiumArgs([]),
        ...options,
    });
}

export const FirefoxPath = process.env.LUMORA_FIREFOX || '/usr/bin/firefox-esr';

// Headless Firefox ESR, driven over WebDriver BiDi by puppeteer-core, with a profile of its own.
// What the page downloads goes into `downloads` without asking; the page's sound plays without
// a gesture, as chromium's --autoplay-policy lets it.
// pulseServer: the sound server it plays into (scripts/sound-server.sh), else none: without a
// sound output Firefox's AudioContext never starts.
export async function launchFirefox({ downloads, pulseServer, prefs = {} } = {}) {
    const { default: puppeteer } = await import('puppeteer-core');
    return puppeteer.launch({
        browser: 'firefox',
        executablePath: FirefoxPath,
        headless: true,
        protocol: 'webDriverBiDi',
        env: { ...process.env, PULSE_SERVER: pulseServer ?? 'unix:/nonexistent' },
        extraPrefsFirefox: {
            'media.autoplay.default': 0,
            'media.autoplay.blocking_policy': 0,
            ...(downloads && {
                'browser.download.folderList': 2,
                'browser.download.dir': downloads,
                'browser.download.useDownloadDir': true,
                'browser.download.always_ask_before_handling_new_types': false,
                'browser.download.start_downloads_in_tmp_dir': false,
            }),
            ...prefs,
        },
    });
}

// Firefox, or the reason it cannot start: a failure in CI, a skip elsewhere.
export async function startFirefox(options) {
    try {
        return { browser: await launchFirefox(options) };
    } catch (error) {
        if (process.env.CI === 'true') {
            throw error;
        }
        return { reason: `Firefox cannot start: ${error.message.split('\n')[0]}` };
    }
}

// browser.mjs: the real parts the page's tests and speed run need: the repo's own server for
// build/web on a free port of 127.0.0.1, and Debian's chromium, headless, driven by
// playwright-core.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { createInterface } from 'node:readline';
import { chromium } from 'playwright-core';

export const ChromiumPath = process.env.LUMORA_CHROMIUM || '/usr/bin/chromium';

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
        if (server.exitCode === null) {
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

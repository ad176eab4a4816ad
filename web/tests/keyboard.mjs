// keyboard.mjs: the page as a keyboard reaches it, the same checks in every browser the tests
// drive (a page of playwright or of puppeteer: only evaluate, focus and the keyboard are used).
// The show's keys act only on the page itself: what is typed into the Video panel's fields stays
// there and runs nothing; Tab and Shift+Tab walk the toolbar in its order; Enter and Space press
// the focused button, Open included; Escape gives the keys back to the page.
import assert from 'node:assert/strict';

// Polls until fn(arg) holds in the page.
export async function until(page, fn, arg, timeout = 10000) {
    const end = Date.now() + timeout;
    for (;;) {
        if (await page.evaluate(fn, arg)) {
            return;
        }
        if (Date.now() > end) {
            throw new Error(`timed out waiting for ${fn}`);
        }
        await new Promise((done) => setTimeout(done, 50));
    }
}

// What the keys could have changed: the programme, the trail and pause (from the information
// line), the help, and every download (PNG) asked for since trace() was called.
const state = (page) =>
    page.evaluate(() => ({
        active: document.activeElement.id || document.activeElement.name || '',
        overlay: document.getElementById('overlay').textContent,
        help: !document.getElementById('help').hidden,
        programme: document.body.dataset.programme,
        downloads: window.keyTrace.downloads,
        chosen: window.keyTrace.chosen,
    }));

export async function checkKeyboard(page) {
    await page.evaluate(() => {
        window.keyTrace = { downloads: [], chosen: 0 };
        HTMLAnchorElement.prototype.click = function () {
            window.keyTrace.downloads.push(this.download);
        };
        // The file chooser is the browser's own window: counted, not opened.
        document.getElementById('file').addEventListener('click', (event) => {
            event.preventDefault();
            ++window.keyTrace.chosen;
        });
        document.activeElement.blur();
    });
    const order = await page.evaluate(() =>
        [...document.querySelectorAll('#toolbar button, #toolbar select')].map((c) => c.id),
    );
    assert.ok(order.includes('open-button') && order.length > 10, order.join(' '));
    const walked = [];
    for (let n = 0; n < order.length; ++n) {
        await page.keyboard.press('Tab');
        walked.push((await state(page)).active);
    }
    assert.deepEqual(walked, order, 'Tab walks the toolbar');
    const back = [];
    for (let n = 1; n < order.length; ++n) {
        await page.keyboard.down('Shift');
        await page.keyboard.press('Tab');
        await page.keyboard.up('Shift');
        back.push((await state(page)).active);
    }
    assert.deepEqual(back, order.slice(0, -1).reverse(), 'Shift+Tab walks it back');
    assert.equal((await state(page)).programme, 'cycling', 'Tab toggles nothing');

    // Enter and Space press the focused button.
    await page.focus('#open-button');
    await page.keyboard.press('Enter');
    await until(page, () => window.keyTrace.chosen === 1);
    await page.focus('#info-button');
    await page.keyboard.press('Enter');
    await until(page, () => !document.getElementById('overlay').hidden);
    await page.focus('#demo-button');
    await page.keyboard.press(' ');
    await until(page, () => (document.body.dataset.source || '').startsWith('the demo'));
    await page.focus('#look-button');
    await page.keyboard.press(' ');
    await until(page, () => !document.getElementById('look-panel').hidden);
    let seen = await state(page);
    assert.match(seen.overlay, /^cycling \| .* \| trail clear \| .*demo/, 'Space pressed Demo');
    assert.ok(!seen.overlay.endsWith('paused'), `Space paused the show: ${seen.overlay}`);

    // Typed into the panel's fields, every key stays in its field.
    const typed = {
        size: '1280x720',
        fps: '30',
        title: 'auto',
        artist: 'Test Artist',
        background: '#ff0000',
    };
    for (const [name, text] of Object.entries(typed)) {
        await page.focus(`#look-panel input[name=${name}]`);
        await page.evaluate((field) => {
            document.querySelector(`#look-panel input[name=${field}]`).value = '';
        }, name);
        await page.keyboard.type(text);
        await page.keyboard.press('Enter');
    }
    const fields = await page.evaluate(() =>
        Object.fromEntries(
            [...document.querySelectorAll('#look-panel input[name]')].map((f) => [f.name, f.value]),
        ),
    );
    for (const [name, text] of Object.entries(typed)) {
        assert.equal(fields[name], text, `typed into ${name}`);
    }
    const address = new URLSearchParams(await page.evaluate(() => location.search));
    for (const [name, text] of Object.entries(typed)) {
        assert.equal(address.get(name), text, `${name} in the address`);
    }
    seen = await state(page);
    assert.deepEqual(
        [seen.programme, seen.help, seen.downloads],
        ['cycling', false, []],
        'keys typed into fields ran nothing',
    );
    assert.match(seen.overlay, /trail clear .*demo[^|]*$/, `typing acted: ${seen.overlay}`);

    // Escape leaves the field; the keys act on the page again.
    await page.keyboard.press('Escape');
    assert.equal((await state(page)).active, '', 'Escape left the field');
    await page.keyboard.press('t');
    await until(page, () => document.body.dataset.programme === 'palette');
}

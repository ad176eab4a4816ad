// tap.js: with ?tap the page keeps, for its tests, what it gave the module since the last
// ResetShow: each DrawFrame's geometry and its whole sample record as the module read it, and
// each ToggleMode, in order, with a count of the draws. A test can then replay them on a second
// instance of the module and compare its pictures with the canvas. It only wraps the descriptor's
// entry points; the page draws as without it. The record grows by about 1 KB a frame.
import { SampleRecordBytes } from './plugin-host.js';

export function tapPlugin(exports, plugin) {
    const tap = { draws: 0, events: [] };
    const { ResetShow, DrawFrame, ToggleMode } = plugin;
    plugin.ResetShow = () => {
        tap.events = [];
        return ResetShow();
    };
    plugin.ToggleMode = () => {
        tap.events.push({ kind: 'toggle' });
        return ToggleMode();
    };
    plugin.DrawFrame = (pixels, width, height, pitch, record) => {
        const bytes = new Uint8Array(exports.memory.buffer, record, SampleRecordBytes).slice();
        tap.events.push({ kind: 'draw', width, height, pitch, record: bytes });
        ++tap.draws;
        return DrawFrame(pixels, width, height, pitch, record);
    };
    window.lumoraTap = tap;
}

// With ?tap, the SHA-256 of each frame a saved video's encoder is handed (its RGBA bytes, row
// by row), in order, from the last Save video on: window.lumoraSaveTap.digests.
export function tapSavedFrames() {
    const tap = { digests: [] };
    window.lumoraSaveTap = tap;
    return async (rgba, k) => {
        if (k === 0) {
            tap.digests = [];
        }
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', rgba));
        tap.digests.push([...digest].map((byte) => byte.toString(16).padStart(2, '0')).join(''));
    };
}

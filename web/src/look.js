// look.js: how a saved video looks, read from words as `lumora render` reads its options, under
// the same names as URL parameters (?size=720p&fps=30&trail=fade&title=auto&background=cover)
// and as the fields of the toolbar's Video panel. The words, defaults and limits are the host's
// (look-tables.js, checked against the host's headers by lumora_facts_tests).
import {
    AutoText,
    BackgroundFallback,
    BackgroundWords,
    DefaultFrameRate,
    DefaultPictureHeight,
    DefaultPictureWidth,
    MaxFrameRate,
    MaxPictureSide,
    MinFrameRate,
    MinPictureHeight,
    MinPictureWidth,
    NamedSizes,
    ProgrammeFallback,
    ProgrammeWords,
    SamplesFallback,
    SamplesWords,
    TrailFallback,
    TrailWords,
} from './look-tables.js';

// The parameters a look reads, in the panel's order.
export const LookNames = [
    'size',
    'fps',
    'trail',
    'samples',
    'programme',
    'title',
    'artist',
    'background',
];

// The words each choice takes, for the panel's lists.
export const Choices = {
    trail: TrailWords,
    samples: SamplesWords,
    programme: ProgrammeWords,
    background: BackgroundWords,
    size: NamedSizes.map(([name]) => name),
};

export const Defaults = {
    size: `${DefaultPictureWidth}x${DefaultPictureHeight}`,
    fps: DefaultFrameRate[1] === 1 ? String(DefaultFrameRate[0]) : DefaultFrameRate.join('/'),
    trail: TrailFallback,
    samples: SamplesFallback,
    programme: ProgrammeFallback,
    title: '',
    artist: '',
    background: BackgroundFallback,
};

export { AutoText };

// A size by name (any case) or WIDTHxHEIGHT within the module's limits; null otherwise.
export function parseSize(text) {
    const named = NamedSizes.find(([name]) => name.toLowerCase() === text.toLowerCase());
    if (named) {
        return [named[1], named[2]];
    }
    const match = /^(\d{1,5})x(\d{1,5})$/.exec(text);
    const size = match && [Number(match[1]), Number(match[2])];
    if (
        !size ||
        size[0] < MinPictureWidth ||
        size[1] < MinPictureHeight ||
        Math.max(...size) > MaxPictureSide
    ) {
        return null;
    }
    return size;
}

// Frames a second as an exact fraction, as the host reads them: N/D, or a decimal kept to
// thousandths; null outside the host's range.
export function parseFrameRate(text) {
    let num;
    let den;
    const fraction = /^(\d+)\/(\d+)$/.exec(text);
    if (fraction) {
        [num, den] = [Number(fraction[1]), Number(fraction[2])];
        if (num < 1 || den < 1) {
            return null;
        }
    } else if (/^\d*\.?\d+$/.test(text)) {
        num = Math.round(Math.min(Number(text), 1e6) * 1000);
        den = 1000;
        for (const d of [2, 5]) {
            while (den % d === 0 && num % d === 0) {
                num /= d;
                den /= d;
            }
        }
    } else {
        return null;
    }
    const value = num / den;
    return value >= MinFrameRate && value <= MaxFrameRate ? { num, den } : null;
}

// The background: one of the named ones, #RRGGBB, or an image (a URL, or a file from the panel).
export function parseBackground(text) {
    if (BackgroundWords.includes(text)) {
        return { kind: text };
    }
    if (text.startsWith('#')) {
        return /^#[0-9a-fA-F]{6}$/.test(text) ? { kind: 'colour', colour: text } : null;
    }
    return text ? { kind: 'image', image: text } : null;
}

// The look from words by parameter name (a URLSearchParams or a Map): the look and, for each
// word it could not read, one sentence saying what it takes.
export function readLook(words) {
    const word = (name) => words.get(name) ?? Defaults[name];
    const problems = [];
    const choose = (name, list) => {
        const value = word(name);
        if (list.includes(value)) {
            return value;
        }
        problems.push(`${name} ${value}: expected ${list.join(', ')}`);
        return Defaults[name];
    };
    const size = parseSize(word('size'));
    if (!size) {
        problems.push(
            `size ${word('size')}: expected WIDTHxHEIGHT (${MinPictureWidth}x${MinPictureHeight} ` +
                `to ${MaxPictureSide}x${MaxPictureSide}) or ${Choices.size.join(', ')}`,
        );
    }
    const fps = parseFrameRate(word('fps'));
    if (!fps) {
        problems.push(
            `fps ${word('fps')}: expected a rate from ${MinFrameRate} to ${MaxFrameRate}, ` +
                'like 60, 29.97 or 30000/1001',
        );
    }
    const background = parseBackground(word('background'));
    if (!background) {
        problems.push(
            `background ${word('background')}: expected #RRGGBB, an image, ` +
                BackgroundWords.join(', '),
        );
    }
    const look = {
        size: size || parseSize(Defaults.size),
        fps: fps || parseFrameRate(Defaults.fps),
        trail: choose('trail', TrailWords),
        samples: choose('samples', SamplesWords),
        programme: choose('programme', ProgrammeWords),
        title: word('title'),
        artist: word('artist'),
        background: background || parseBackground(Defaults.background),
    };
    return { look, problems };
}

// Whether anything is laid under or over the module's picture.
export function isComposed(look) {
    return look.background.kind !== 'black' || look.title !== '' || look.artist !== '';
}

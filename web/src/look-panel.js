// look-panel.js: the toolbar's Video panel: a field for each look parameter (look.js), filled
// from the page's URL, so that a link sets them and the panel changes them. A changed field is
// written back into the address bar, so the address always reproduces the look.
import { Choices, Defaults, LookNames, readLook } from './look.js';

const $ = (id) => document.getElementById(id);

// What each field is called on the panel.
const Labels = {
    size: 'Size',
    fps: 'Frames a second',
    trail: 'Trail',
    samples: 'Samples',
    programme: 'Programme',
    title: 'Title',
    artist: 'Artist',
    background: 'Background',
};

// Hints in the free-text fields.
const Placeholders = {
    title: 'none, auto or text',
    artist: 'none, auto or text',
    background: '#RRGGBB, an image address, or a word',
};

export class LookPanel {
    constructor(params) {
        this.panel = $('look-panel');
        this.image = null; // a file chosen for the background
        this.fields = new Map();
        for (const name of LookNames) {
            const label = document.createElement('label');
            label.textContent = `${Labels[name]} `;
            const field = document.createElement('input');
            field.name = name;
            field.value = params.get(name) ?? Defaults[name];
            field.placeholder = Placeholders[name] || '';
            if (Choices[name]) {
                const list = document.createElement('datalist');
                list.id = `look-${name}-words`;
                for (const word of Choices[name]) {
                    list.append(new Option(word));
                }
                label.append(list);
                field.setAttribute('list', list.id);
            }
            field.addEventListener('change', () => this.remember());
            label.append(field);
            this.panel.append(label);
            this.fields.set(name, field);
        }
        // A button that opens the file chooser, so the keyboard reaches it as any other.
        const picture = document.createElement('button');
        picture.type = 'button';
        picture.textContent = 'Background image\u2026';
        const input = document.createElement('input');
        input.type = 'file';
        input.accept = 'image/*';
        input.id = 'look-image';
        input.hidden = true;
        picture.addEventListener('click', () => input.click());
        input.addEventListener('change', async () => {
            const [file] = input.files;
            if (file) {
                this.image = await createImageBitmap(file).catch(() => null);
                this.fields.get('background').value = file.name;
            }
        });
        this.panel.append(picture, input);
    }

    toggle() {
        this.panel.hidden = !this.panel.hidden;
    }

    // The words as the fields hold them (empty and default ones left out).
    words() {
        const words = new Map();
        for (const [name, field] of this.fields) {
            if (field.value !== Defaults[name]) {
                words.set(name, field.value.trim());
            }
        }
        return words;
    }

    // The look, its problems, and the image chosen for the background when the field names it.
    read() {
        const { look, problems } = readLook(this.words());
        const image = look.background.kind === 'image' && this.image ? this.image : null;
        return { look, problems, image };
    }

    // The fields into the address, beside the page's other parameters.
    remember() {
        const params = new URLSearchParams(location.search);
        for (const [name, field] of this.fields) {
            if (field.value !== Defaults[name] && !(name === 'background' && this.image)) {
                params.set(name, field.value);
            } else {
                params.delete(name);
            }
        }
        const query = params.toString().replace(/=(?=&|$)/g, '');
        history.replaceState(null, '', query ? `?${query}` : location.pathname);
    }
}

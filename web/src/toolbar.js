// toolbar.js: the toolbar shows while the pointer moves or rests on it, or while the keyboard's
// focus is in it, and hides when it is still.
const StillMilliseconds = 2500;

export function hideWhenStill(toolbar) {
    let timer = 0;
    const show = () => {
        toolbar.classList.remove('hidden');
        clearTimeout(timer);
        timer = setTimeout(() => {
            if (!toolbar.matches(':hover, :focus-within')) {
                toolbar.classList.add('hidden');
            }
        }, StillMilliseconds);
    };
    document.addEventListener('pointermove', show);
    document.addEventListener('pointerdown', show);
    toolbar.addEventListener('focusin', show);
    toolbar.addEventListener('focusout', show);
    show();
}

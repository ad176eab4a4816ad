// toolbar.js: the toolbar shows while the pointer moves or rests on it, and hides when it is still.
const StillMilliseconds = 2500;

export function hideWhenStill(toolbar) {
    let timer = 0;
    const show = () => {
        toolbar.classList.remove('hidden');
        clearTimeout(timer);
        timer = setTimeout(() => {
            if (!toolbar.matches(':hover')) {
                toolbar.classList.add('hidden');
            }
        }, StillMilliseconds);
    };
    document.addEventListener('pointermove', show);
    document.addEventListener('pointerdown', show);
    show();
}

// message.js: one readable sentence on the page (and in the console) when something fails.
export function showMessage(text) {
    const element = document.getElementById('message');
    element.textContent = text;
    element.hidden = false;
    console.error(text);
}

export function clearMessage() {
    document.getElementById('message').hidden = true;
}

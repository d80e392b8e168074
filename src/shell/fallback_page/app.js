// Shown only when the program is built without its front end (no ui/ folder).
export function start(element) {
	const main = document.createElement('main');
	main.id = 'fallback';
	main.innerHTML = '<h1>Quillmark</h1><p>This build carries no user interface.</p>';
	element.appendChild(main);
}

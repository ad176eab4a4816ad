#!/usr/bin/env bash
# Assembles the page into build/web: index.html, the style, the JavaScript modules, the
# WebAssembly module, rgba.wasm (the page's picture converter, built here with clang),
# native-digests.js, the native scenario driver's digest lines that the page's self-test compares
# with, lumora-scope.js (the <lumora-scope> element for other pages), src/mediabunny.js (the container library of web/package.json, bundled by esbuild), the
# app's manifest and icons (drawn by the module), page-files.json, the list of every file the page
# needs, and last sw.js, the service worker that keeps those files for offline use. Needs
# build/wasm32/lumora.wasm and the native scenario driver and module in build/default (make web
# builds them), and web/node_modules (make deps-web). Written beside build/web and moved into
# place when complete.
set -euo pipefail
cd "$(dirname "$0")/.."

wasm=build/wasm32/lumora.wasm
driver=build/default/lumora_scenario
native=build/default/lumora.so
for file in "$wasm" "$driver" "$native"; do
    [ -f "$file" ] || { echo "build-web: $file is missing (make web builds it)" >&2; exit 1; }
done

staging=build/web.partial
rm -rf "$staging"
mkdir -p "$staging/src"
cp web/index.html web/style.css web/manifest.webmanifest "$staging/"
cp web/src/*.js "$staging/src/"
cp "$wasm" "$staging/"

# The container library (demuxing, tags, muxing) as one module the page imports as
# ./mediabunny.js, from the version web/package-lock.json pins.
echo "export * from 'mediabunny';" | (cd web && node_modules/.bin/esbuild --bundle --format=esm \
    --platform=browser --minify --log-level=warning --outfile="../$staging/src/mediabunny.js")

# The converter shares the plug-in module's memory, so it must bring no data and use no stack
# there: no data section, no global (the stack pointer) touched.
clang --target=wasm32 -O2 -msimd128 -ffreestanding -nostdlib -Wall -Wextra -Werror \
    -Wl,--no-entry -Wl,--import-memory -o "$staging/rgba.wasm" web/rgba/rgba.c
if llvm-objdump -h "$staging/rgba.wasm" | grep -q ' DATA ' ||
    llvm-objdump -d "$staging/rgba.wasm" | grep -q 'global\.[gs]et'; then
    echo "build-web: rgba.wasm would write into the plug-in module's memory by itself" >&2
    exit 1
fi

# <lumora-scope>, for other pages: one ES module with the plug-in module and the converter
# inside it (web/scope/lumora-scope.js), beside the page.
(cd web && node_modules/.bin/esbuild scope/lumora-scope.js --bundle --format=esm \
    --platform=browser --minify --log-level=warning --loader:.wasm=binary \
    --alias:lumora-module-bytes="$PWD/../$wasm" \
    --alias:lumora-converter-bytes="$PWD/../$staging/rgba.wasm" \
    --outfile="../$staging/lumora-scope.js")

"$driver" "$native" >"$staging/native-digests.txt"
node -e '
const fs = require("fs");
const lines = fs.readFileSync(process.argv[1], "utf8");
fs.writeFileSync(process.argv[2],
    "// The native scenario driver'"'"'s digest lines, written by the build.\n" +
    "export const NativeDigests = " + JSON.stringify(lines) + ";\n");
' "$staging/native-digests.txt" "$staging/src/native-digests.js"
frames=$(grep -c '^[0-9]' "$staging/native-digests.txt")
rm "$staging/native-digests.txt"

node web/tools/icons.mjs "$wasm" "$staging/icons"

# Every file the page needs, from the page's folder, for whatever caches or copies the page.
(cd "$staging" && find . -type f ! -name page-files.json | sed 's|^\./||' | LC_ALL=C sort) |
    node -e '
const names = require("fs").readFileSync(0, "utf8").split("\n").filter(Boolean);
process.stdout.write(JSON.stringify(["./", ...names], null, 1) + "\n");
' >"$staging/page-files.json"

# The last step: the service worker keeps the files of that list and is versioned by their hash.
node web/tools/precache.mjs "$staging"

rm -rf build/web
mv "$staging" build/web
echo "build-web: the page is in build/web ($frames frames in its self-test)"

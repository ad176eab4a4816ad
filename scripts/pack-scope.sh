#!/usr/bin/env bash
# Packs <lumora-scope> (build/web/lumora-scope.js, which make web builds) as an npm package:
# build/lumora-scope-VERSION.tgz, the version the project's, for `npm install FILE.tgz`; it is
# not published. Assembled in build/web-package.
set -euo pipefail
cd "$(dirname "$0")/.."

scope=build/web/lumora-scope.js
[ -f "$scope" ] || { echo "pack-scope: $scope is missing (make web builds it)" >&2; exit 1; }
version=$(sed -n 's/^project(lumora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "pack-scope: no project version in CMakeLists.txt" >&2; exit 1; }

folder=build/web-package
rm -rf "$folder"
mkdir -p "$folder"
cp "$scope" LICENSE "$folder/"
node -e '
const [folder, version] = process.argv.slice(1);
const pkg = {
    name: "lumora-scope",
    version,
    description: "<lumora-scope>: Lumora drawn from the sound of an audio or video element or a MediaStream",
    type: "module",
    main: "lumora-scope.js",
    exports: { ".": "./lumora-scope.js" },
    files: ["lumora-scope.js", "LICENSE"],
    license: "MIT",
    sideEffects: true,
};
require("fs").writeFileSync(`${folder}/package.json`, JSON.stringify(pkg, null, 2) + "\n");
' "$folder" "$version"
rm -f "build/lumora-scope-$version.tgz"
(cd "$folder" && npm pack --silent --pack-destination .. >/dev/null)
echo "pack-scope: build/lumora-scope-$version.tgz"

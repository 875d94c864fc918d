#!/usr/bin/env bash
# The main job: bootstrap, build, then render the sample frame through the After Effects plug-in
# in the AE test host (smart pre-render and smart render, as After Effects runs a frame) on the
# GPU (SwiftShader, the CPU Vulkan driver). Writes into out/: the rendered frame, the About panel,
# one fallback frame (a frame wider than the device allows, shown at 1/4) and the panel after it,
# and prints where they are. Extra arguments go to the host, e.g. --param 4=120 (Strength) or
# --app premiere. The plain render tool renders the same frame straight through the effect core
# into out/sample-fringed.png, and the OpenFX test host renders it through the OpenFX bundle
# into out/sample-fringed-ofx.png.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default
mkdir -p out
# Only these processes are pointed at the SwiftShader driver, under both of the loader's names
# for the setting (the newer one wins when a shell sets it), and without the layers other
# drivers install implicitly (Mesa's device selection complains without a display); the
# plug-in never sets any of these.
export VK_ICD_FILENAMES=/usr/lib/chromium/vk_swiftshader_icd.json
export VK_DRIVER_FILES=/usr/lib/chromium/vk_swiftshader_icd.json
export VK_LOADER_LAYERS_DISABLE='~implicit~'
./build/default/tests/hosts/ae/fringelux-ae-render --out out "$@" build/default/Fringelux.plugin samples/sample.png

# The same frame through the OpenFX bundle, loaded by the project's OpenFX test host as an OpenFX
# host would load it (the bundle is build/default/ofx/Fringelux.ofx.bundle).
./build/default/tests/hosts/ofx/fringelux-ofx-host build/default/ofx samples/sample.png \
  out/sample-fringed-ofx.png --depth byte
echo "OpenFX frame:     $(pwd)/out/sample-fringed-ofx.png"

./build/default/tools/fringelux-render samples/sample.png out/sample-fringed.png
echo "plain render:     $(pwd)/out/sample-fringed.png"

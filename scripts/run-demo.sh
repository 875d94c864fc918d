#!/usr/bin/env bash
# The main job: bootstrap, build, then render the sample frame through the effect on the
# GPU (SwiftShader, the CPU Vulkan driver) into out/sample-fringed.png.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default
mkdir -p out
# Only this process is pointed at the SwiftShader driver, under both of the loader's names
# for the setting (the newer one wins when a shell sets it), and without the layers other
# drivers install implicitly (Mesa's device selection complains without a display); the
# plug-in never sets any of these.
VK_ICD_FILENAMES=/usr/lib/chromium/vk_swiftshader_icd.json \
VK_DRIVER_FILES=/usr/lib/chromium/vk_swiftshader_icd.json \
VK_LOADER_LAYERS_DISABLE='~implicit~' \
  ./build/default/tools/fringelux-render samples/sample.png out/sample-fringed.png "$@"
echo "run-demo: wrote out/sample-fringed.png"

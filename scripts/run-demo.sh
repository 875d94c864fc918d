#!/usr/bin/env bash
# The main job: bootstrap, build, then render the sample frame through the effect on the
# GPU (SwiftShader, the CPU Vulkan driver) into out/sample-fringed.png.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default
mkdir -p out
# Only this process is pointed at the SwiftShader driver; the plug-in never sets it.
VK_ICD_FILENAMES=/usr/lib/chromium/vk_swiftshader_icd.json \
  ./build/default/tools/fringelux-render samples/sample.png out/sample-fringed.png "$@"
echo "run-demo: wrote out/sample-fringed.png"

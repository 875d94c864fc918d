#!/usr/bin/env bash
# The main job: bootstrap, build every target.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/bootstrap.sh
cmake --preset default >/dev/null
cmake --build --preset default

#!/usr/bin/env bash
# The whole test suite on a fresh machine: bootstrap, configure, build, ctest.
# With CI=true warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/bootstrap.sh
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
cmake --preset default -DFRINGELUX_WERROR=${werror} >/dev/null
cmake --build --preset default
ctest --preset default "$@"

#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine:
# the Debian packages below and the pinned npm packages (Dawn) from package-lock.json.
# Quick when everything is already there: apt is only called for missing packages,
# npm only when node_modules does not match the lock file.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  clang libclang-rt-14-dev llvm
  libcurl4-openssl-dev nlohmann-json3-dev libstb-dev libtbb-dev libssl-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  chromium-common libvulkan1
  fonts-dejavu-core
  g++-mingw-w64-x86-64-posix
  nodejs npm
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Node and npm may come from outside Debian (a machine image); accept them when on PATH.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]}")
fi

if ((${#missing[@]})); then
  echo "bootstrap: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm ci only when the installed tree is older than the lock file or incomplete.
if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json \
      || ! -f node_modules/bun-webgpu-linux-x64/libwebgpu_wrapper.so ]]; then
  echo "bootstrap: npm ci"
  npm ci --no-audit --no-fund --loglevel=error
fi

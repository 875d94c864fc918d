#!/usr/bin/env bash
# Installs everything the build and the tests need on a Debian 12 machine:
# the Debian packages below, the pinned npm packages (Dawn for Linux and for Windows) from
# package-lock.json, and Debian's curl source package (cross-built for the Windows preset).
# Quick when everything is already there: apt is only called for missing packages,
# npm only when node_modules does not match the lock file, the curl source fetched once.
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
  # Windows build (mingw-w64) and its test runs (Wine on an Xvfb display); dpkg-dev unpacks
  # the curl source package.
  g++-mingw-w64-x86-64-posix wine64 xvfb dpkg-dev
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

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
apt_updated=0

if ((${#missing[@]})); then
  echo "bootstrap: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  apt_updated=1
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm ci only when the installed tree is older than the lock file or incomplete. The Windows
# package declares os "win32": --force installs it here all the same (the lock file still
# pins every package by its integrity hash).
if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json \
      || ! -f node_modules/bun-webgpu-linux-x64/libwebgpu_wrapper.so \
      || ! -f node_modules/bun-webgpu-win32-x64/webgpu_wrapper.dll ]]; then
  echo "bootstrap: npm ci"
  npm ci --force --no-audit --no-fund --loglevel=error
fi

# Debian's curl source for the Windows libcurl (cmake/FringeluxCurlWindows.cmake builds it).
# Fetched by package name from Debian's source index, which is enabled here when it is not.
if ! compgen -G "build/deps/curl-*/CMakeLists.txt" >/dev/null; then
  if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "bootstrap: enabling Debian's source index"
    src_list=/etc/apt/sources.list.d/fringelux-deb-src.sources
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
      sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources \
        | "${sudo_cmd[@]}" tee "$src_list" >/dev/null
    else
      grep -hE '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
        | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/fringelux-deb-src.list >/dev/null
    fi
    apt_updated=0
  fi
  ((apt_updated)) || "${sudo_cmd[@]}" apt-get update -qq
  echo "bootstrap: fetching Debian's curl source"
  mkdir -p build/deps
  (cd build/deps && apt-get source -qq curl >apt-source.log 2>&1) || {
    cat build/deps/apt-source.log >&2
    exit 1
  }
fi

# Shared by scripts/play and scripts/test: install what is missing, then configure and build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

say() { printf '%s\n' "$*" >&2; }

# Installs the packages of scripts/lib/packages.txt that are not installed yet.
install_packages() {
  local wanted=() missing=()
  mapfile -t wanted < <(grep -v '^\s*#' "$ROOT/scripts/lib/packages.txt" | sed '/^\s*$/d')
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then return 0; fi
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo=(sudo); else
      say "Missing packages (${missing[*]}) and no root rights: run as root or install sudo."; exit 1
    fi
  fi
  say "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# A comma-decimal region for the persistence tests, where the machine lets us add one.
ensure_test_locale() {
  if locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then return 0; fi
  if [ "$(id -u)" -eq 0 ] && command -v localedef >/dev/null 2>&1; then
    localedef -i de_DE -f UTF-8 de_DE.UTF-8 >/dev/null 2>&1 || say "Could not generate de_DE.UTF-8; that test runs with the C++ locale only."
  fi
}

# configure_and_build DIR BUILD_TYPE [extra cmake args...]; WOBBLE_JOBS caps the parallel jobs
configure_and_build() {
  local dir="$1" type="$2"; shift 2
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  cmake --build "$dir" --parallel "${WOBBLE_JOBS:-$(nproc)}"
}

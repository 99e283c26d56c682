# Sourced by ./test and ./run: make sure the Debian packages the build needs are present.
VANTREL_PACKAGES="cmake g++ make pkg-config libgtest-dev libbenchmark-dev libopenmpt-dev
  portaudio19-dev libasound2-dev libjack-jackd2-dev libncurses-dev libxmp-dev zlib1g-dev
  console-setup-linux dpkg-dev pulseaudio ffmpeg lintian emscripten chromium python3"
# ffmpeg: vantrel-render --video and --gif run it; the tests decode the videos with it; the web
# page's soundtrack is encoded with it.
# lintian: the package test checks the Debian package with it.
# emscripten builds the web page (./web); chromium runs it in the tests, driven by a Python script.

vantrel_missing_packages() {
  local missing="" p
  for p in $VANTREL_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  echo "$missing"
}

vantrel_install_deps() {
  local missing
  missing=$(vantrel_missing_packages)
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q >/dev/null && apt-get install -y -q $missing >/dev/null || {
      echo "apt-get install failed for:$missing" >&2; return 1; }
  else
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get install$missing" >&2
    return 1
  fi
}

# Builds the web page into WEB_BUILD/vantrel.html with emscripten, from a native build's bin folder
# (vantrel-render makes the soundtrack; varad.dat is the overlay picture).
vantrel_build_web_page() {
  local native_bin web_build
  native_bin=$(cd "$1" && pwd)
  web_build=$2
  # Debian's emscripten finds its JavaScript modules (acorn, for its optimiser) in Debian's
  # folder; a node that is not Debian's own (or a newer build of it) does not look there.
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  # emcmake tells its command line on standard error: kept for a failure.
  mkdir -p "$web_build"
  emcmake cmake -S . -B "$web_build" -DCMAKE_BUILD_TYPE=Release -DVANTREL_NATIVE_BIN="$native_bin" \
    >"$web_build/configure.log" 2>&1 || { cat "$web_build/configure.log" >&2; return 1; }
  cmake --build "$web_build" -j "$(vantrel_jobs)"
}

vantrel_jobs() { nproc 2>/dev/null || echo 2; }

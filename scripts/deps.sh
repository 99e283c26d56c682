# Sourced by ./test and ./run: make sure the Debian packages the build needs are present.
VANTREL_PACKAGES="cmake g++ make pkg-config libgtest-dev libbenchmark-dev libopenmpt-dev
  portaudio19-dev libasound2-dev libjack-jackd2-dev libncurses-dev libxmp-dev zlib1g-dev
  console-setup-linux dpkg-dev pulseaudio ffmpeg lintian"
# ffmpeg: vantrel-render --video and --gif run it; the tests decode the videos with it.
# lintian: the package test checks the Debian package with it.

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

vantrel_jobs() { nproc 2>/dev/null || echo 2; }

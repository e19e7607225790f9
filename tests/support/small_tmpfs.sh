# Sourced by a test script as `source small_tmpfs.sh NAME SIZE "$@"`: runs the script again in a
# private mount namespace with a tmpfs of SIZE at dir=$PWD/NAME (gone with the namespace), exit 77
# (skipped) where there is none. fill_leaving KB then fills it up to KB kilobytes.
if [ -z "${NAVREL_SMALL_TMPFS:-}" ]; then
  if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
    echo "no mount namespace to be had: skipped"
    exit 77
  fi
  NAVREL_SMALL_TMPFS=1 exec unshare -m --propagation private bash "$0" "${@:3}"
fi
dir=$PWD/$1
mkdir -p "$dir"
mount -t tmpfs -o "size=$2" tmpfs "$dir" || { echo "no tmpfs to be had: skipped"; exit 77; }

fill_leaving() {
  rm -rf "${dir:?}"/*
  local avail
  avail=$(df -k --output=avail "$dir" | tail -1)
  dd if=/dev/zero of="$dir/fill" bs=1k count=$((avail - $1)) 2>/dev/null
}

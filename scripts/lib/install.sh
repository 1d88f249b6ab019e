# Sourced by the scripts that install what they need from Debian.
#
#   install_missing LABEL [--no-install-recommends] PACKAGE...
#
# Installs the packages that are not installed yet with apt-get (through sudo
# when not root), adding the i386 architecture first when a PACKAGE:i386 asks
# for it, and says so as "LABEL: installing ...". Sets installed_any to 1 when
# it installed something, else 0. Does nothing when everything is there.
install_missing() {
  local label=$1 options=()
  shift
  if [ "${1:-}" = --no-install-recommends ]; then
    options+=("$1")
    shift
  fi
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  installed_any=0
  [ ${#missing[@]} -gt 0 ] || return 0
  local sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
  fi
  echo "$label: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${options[@]}" "${missing[@]}" >/dev/null
  installed_any=1
}

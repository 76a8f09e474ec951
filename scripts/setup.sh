# shellcheck shell=bash
# The set-up that scripts/boot and scripts/test share. To be sourced.
# shellcheck disable=SC2034 # the lists are for those scripts

image_packages=(make gcc g++ g++-mips-linux-gnu lzma-dev)
board_packages=(libunicorn-dev)
test_packages=(libgtest-dev liblzma-dev clang-format clang-tidy)

stop_for_lack_of() {
    echo "There is no $1 here, so these Debian 12 packages cannot be installed: ${*:2}" >&2
    echo "Install them or their equivalents yourself, then use make directly (make help)." >&2
    exit 1
}

# Installs those of the packages that are missing. If none is, apt is left alone.
need_packages() {
    local package missing=() as_root=()
    for package; do
        dpkg-query -W -f '${db:Status-Status}\n' "$package" 2>/dev/null |
            grep -x installed >/dev/null || missing+=("$package")
    done
    ((${#missing[@]} > 0)) || return 0

    command -v apt-get >/dev/null || stop_for_lack_of apt "${missing[@]}"
    if [[ $(id -u) != 0 ]]; then
        command -v sudo >/dev/null || stop_for_lack_of sudo "${missing[@]}"
        as_root=(sudo)
    fi
    echo "Installing the missing packages: ${missing[*]}" >&2
    "${as_root[@]}" apt-get -q update >&2
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get -q -y --no-install-recommends install "${missing[@]}" >&2
}

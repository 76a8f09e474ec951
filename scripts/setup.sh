# shellcheck shell=bash
# The set-up that scripts/boot and scripts/test share. To be sourced.
# shellcheck disable=SC2034 # the lists are for those scripts

image_packages=(make gcc g++ g++-mips-linux-gnu lzma-dev)
board_packages=(libunicorn-dev)
test_packages=(libgtest-dev liblzma-dev clang-format clang-tidy)

# Debian 13 has no lzma-dev. This is Debian 12's, which installs there as it is.
sdk_file=pool/main/l/lzma/lzma-dev_9.22-2.2_all.deb
sdk_sha256=5af784de34af83485bec05d47a2d8e680d1a5b8649d8147ac64538463ad162d9

stop_for_lack_of() {
    echo "There is no $1 here, so these Debian packages cannot be installed: ${*:2}" >&2
    echo "Install them or their equivalents yourself, then use make directly (make help)." >&2
    exit 1
}

as_root() {
    if [[ $(id -u) == 0 ]]; then "$@"; else sudo "$@"; fi
}

# Succeeds when the file $1 is the SDK's package, with its checksum. Only the mirrors of Debian's
# main archive have this label.
fetch_sdk() {
    local mirror
    echo "apt does not know lzma-dev: fetching $sdk_file from this machine's Debian mirror." >&2
    # shellcheck disable=SC2016 # for apt to expand
    for mirror in $(apt-get indextargets --format '$(REPO_URI)' 'Label: Debian' | sort -u); do
        as_root /usr/lib/apt/apt-helper download-file "$mirror$sdk_file" "$1" \
            "SHA256:$sdk_sha256" &>/dev/null && return 0
    done
    echo "No Debian mirror of this machine gave ${sdk_file##*/} with the right checksum, so" \
        "nothing was installed. Install the other packages yourself, then use make directly," \
        "with LZMA_SDK= set to the folder of the LZMA SDK 9.22's C sources (make help)." >&2
    return 1
}

# Installs those of the packages that are missing. If none is, apt is left alone. It is a subshell,
# so that its temporary folder goes however it ends.
need_packages() (
    missing=()
    for package; do
        dpkg-query -W -f '${db:Status-Status}\n' "$package" 2>/dev/null |
            grep -x installed >/dev/null || missing+=("$package")
    done
    ((${#missing[@]} > 0)) || return 0

    command -v apt-get >/dev/null || stop_for_lack_of apt "${missing[@]}"
    [[ $(id -u) == 0 ]] || command -v sudo >/dev/null || stop_for_lack_of sudo "${missing[@]}"
    echo "Installing the missing packages: ${missing[*]}" >&2
    as_root apt-get -q update >&2

    for i in "${!missing[@]}"; do
        if [[ ${missing[i]} == lzma-dev ]] && ! apt-get -s install lzma-dev &>/dev/null; then
            folder=$(mktemp -d)
            trap 'rm -rf "$folder"' EXIT
            missing[i]=$folder/${sdk_file##*/}
            fetch_sdk "${missing[i]}" || exit
        fi
    done
    as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get -q -y --no-install-recommends install "${missing[@]}" >&2
)

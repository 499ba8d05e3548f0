#!/usr/bin/env bash
# Installs the Debian packages the build needs, quietly, and only those that
# are missing. Sourced by run.sh and test.sh.
set -euo pipefail

KR_PACKAGES=(
    cmake ninja-build g++ pkg-config ccache
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    # The layout check of the C++ files (test.sh): clang-format 14.
    clang-format
    # The Unicode Character Database the Unicode tables are made from.
    unicode-data
    nlohmann-json3-dev
    libstb-dev libjpeg62-turbo-dev libpng-dev libvorbis-dev
    libsdl2-dev libsndfile1-dev sox
    # Test only: the yardstick of the import's loudness measure.
    libebur128-dev
    libepoxy-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libglx-mesa0
    libimgui-dev fonts-dejavu-core fonts-dejavu-extra
    xvfb xauth
    # The window manager the window tests run beside, and Xlib, which the
    # window and those tests ask the X server through; the X test
    # extension's library, with which the tests press keys as a keyboard.
    openbox libx11-dev libxtst-dev
    # The yardstick the game frame bench runs beside it (its terrain scene).
    glmark2-x11
)

# The Windows cross build's compilers and Wine, which runs its tests: only
# test.sh's Windows stage needs them.
KR_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64
    # What the tests choose a folder with in Windows' folder dialog.
    xdotool)

kr_missing_packages() {  # PACKAGE...
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            echo "$p"
        fi
    done
}

kr_install_deps() {
    kr_install_packages "${KR_PACKAGES[@]}"
}

kr_install_windows_deps() {
    kr_install_packages "${KR_WINDOWS_PACKAGES[@]}"
}

kr_install_packages() {  # PACKAGE...
    local missing
    missing=$(kr_missing_packages "$@")
    [ -z "$missing" ] && return 0
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "korvel: missing packages (install them as root): $missing" >&2
            return 1
        fi
    fi
    echo "korvel: installing $(echo $missing | tr '\n' ' ')" >&2
    export DEBIAN_FRONTEND=noninteractive
    # shellcheck disable=SC2086
    if ! "${sudo[@]}" apt-get install -y -qq --no-install-recommends $missing >/dev/null 2>&1; then
        "${sudo[@]}" apt-get update -qq >/dev/null
        "${sudo[@]}" apt-get install -y -qq --no-install-recommends $missing >/dev/null
    fi
}

# Configures and builds one build tree: kr_build DIR [cmake options...]
# Objects go through ccache, with paths taken relative to the checkout, so a
# fresh clone (CI's) or a second work tree reuses what an earlier build made.
# A tree that exists takes the options again: ./run.sh and ./test.sh share
# build/, and test.sh's -DKR_WERROR=ON must hold there too. An option left
# out keeps its cached value, so the two scripts do not undo each other.
# The compile jobs are as many as the memory available holds (the sanitizer
# build's compilers take more, kr_build_jobs), and the count is said once.
kr_build() {
    local dir=$1
    shift
    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$KR_ROOT" -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
    local per_job=2 jobs available
    if grep -qs '^KR_SANITIZE:BOOL=ON$' "$dir/CMakeCache.txt"; then
        per_job=3
    fi
    read -r jobs available < <(kr_build_jobs "$per_job")
    echo "korvel: building $dir with $jobs jobs ($available GB available)" >&2
    CCACHE_BASEDIR="$KR_ROOT" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-6G}" \
        cmake --build "$dir" -j "$jobs" -- --quiet
}

# The number of compile jobs a build runs, then the gigabytes of memory
# available now (MemAvailable): one a core, but no more than that memory
# holds at GB_PER_JOB gigabytes a job, and at least one. A job a core had
# the kernel kill compilers ("Killed signal terminated program cc1plus")
# on a machine of 15 cores and 24 GB with other work beside it; a compiler
# is given about 2 GB, under the sanitizers about 3.
kr_build_jobs() {  # GB_PER_JOB
    awk -v per_job="$1" -v cores="$(nproc)" '
        /^MemAvailable:/ { kb = $2 }
        END {
            if (kb == "") {
                print cores, "?"
                exit
            }
            jobs = int(kb / (per_job * 1048576))
            if (jobs > cores) jobs = cores
            if (jobs < 1) jobs = 1
            printf "%d %.1f\n", jobs, kb / 1048576
        }' /proc/meminfo
}

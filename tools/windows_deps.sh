#!/usr/bin/env bash
# Cross-builds the libraries the windowed korvel.exe links, for 64-bit
# Windows with Debian's MinGW-w64 compilers, from the Debian source packages
# of the versions the Linux build links, into a prefix kept between runs:
#
#   tools/windows_deps.sh            builds what is missing or out of date
#   tools/windows_deps.sh --prefix   prints the prefix only
#
# The prefix is ${KR_WINDOWS_DEPS:-$HOME/.cache/korvel/windows-deps}/prefix,
# outside every build tree: bin/ holds the DLLs that go beside korvel.exe,
# lib/pkgconfig what the game's configure reads, share/licenses each
# library's licence text for the release. A library is built again only when
# its version, its recipe below or a library it is built against changes.
#
# The sources come through apt from a deb-src list private to this script
# (the machine's own apt configuration is left as it is). apt checks every
# file it fetches against the Sources index, whose hashes are covered by the
# archive's signed InRelease (checked against debian-archive-keyring), and
# dpkg-source checks the unpacked tarballs against the .dsc.
#
# Can be sourced too (test.sh's way): then only the functions are defined.
set -euo pipefail

KR_ROOT=${KR_ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
KR_WINDOWS_DEPS=${KR_WINDOWS_DEPS:-$HOME/.cache/korvel/windows-deps}
KR_WD_PREFIX=$KR_WINDOWS_DEPS/prefix
# The compile jobs of each library's build: KR_WINDOWS_DEPS_JOBS, or as many
# as the memory available holds (kr_build_jobs, tools/deps.sh), chosen when
# the first library is built.
KR_WD_JOBS=${KR_WINDOWS_DEPS_JOBS:-}
KR_WD_TRIPLE=x86_64-w64-mingw32

# What the recipes need on the build machine besides the cross compilers:
# meson builds libepoxy, nasm the SIMD parts of libjpeg-turbo, the arch-
# independent stb headers (Dear ImGui's font rasteriser and rectangle packer,
# and the game's own picture readers) come from the Linux -dev package.
KR_WINDOWS_DEPS_PACKAGES=(dpkg-dev meson nasm python3 libstb-dev debian-archive-keyring)

# The libraries in build order: source package name, the Linux -dev package
# whose version is taken, and the libraries built before it that it links.
KR_WD_LIBS=(
    "zlib zlib1g-dev"
    "libpng1.6 libpng-dev zlib"
    "libjpeg-turbo libjpeg62-turbo-dev"
    "libogg libogg-dev"
    "libvorbis libvorbis-dev libogg"
    "libsndfile libsndfile1-dev"
    "libsdl2 libsdl2-dev"
    "libepoxy libepoxy-dev"
    "imgui libimgui-dev"
)

kr_wd_log() { echo "korvel windows-deps: $*" >&2; }

kr_wd_apt() {  # apt-get or apt-cache with the private lists: kr_wd_apt TOOL ARGS...
    local tool=$1
    shift
    local apt=$KR_WINDOWS_DEPS/apt
    "$tool" -q -o Dir::Etc::sourcelist="$apt/sources.list" -o Dir::Etc::sourceparts=- \
        -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" \
        -o APT::Sandbox::User=root "$@"
}

# The private deb-src list: the suites the machine's Debian release takes its
# packages from (its point release, updates and security updates).
kr_wd_apt_update() {
    local apt=$KR_WINDOWS_DEPS/apt codename key=/usr/share/keyrings/debian-archive-keyring.gpg
    # shellcheck disable=SC1091
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial"
    cat >"$apt/sources.list" <<EOF
deb-src [signed-by=$key] http://deb.debian.org/debian $codename main
deb-src [signed-by=$key] http://deb.debian.org/debian ${codename}-updates main
deb-src [signed-by=$key] http://deb.debian.org/debian-security ${codename}-security main
EOF
    kr_wd_apt apt-get update -qq >/dev/null
}

# Fetches SRC at VERSION into the current folder; the .dsc and the tarballs
# apt fetched are those the signed Sources index names. A fetch that got the
# .dsc but not every tarball counts too: unpacking decides (kr_wd_unpack).
kr_wd_fetch() {  # SRC VERSION
    kr_wd_apt apt-get source --download-only -qq "$1=$2" >/dev/null 2>&1 ||
        [ -f "${1}_${2#*:}.dsc" ]
}

# The version of SRC to build: the Linux build's own; when the archive no
# longer carries it (a security update superseded it), the newest Debian
# revision of the same upstream release that it carries. Fetches it into
# the current folder and prints it.
kr_wd_fetch_matching() {  # SRC WANTED
    local src=$1 wanted=$2 upstream=${2%-*} v
    if kr_wd_fetch "$src" "$wanted"; then
        echo "$wanted"
        return 0
    fi
    for v in $(kr_wd_apt apt-cache showsrc "$src" 2>/dev/null | sed -n 's/^Version: //p' |
        sort -u | sort -r -V); do
        if [ "$v" != "$wanted" ] && [ "${v%-*}" = "$upstream" ] && kr_wd_fetch "$src" "$v"; then
            kr_wd_log "$src $wanted is no longer in the archive; building $v, the same upstream release"
            echo "$v"
            return 0
        fi
    done
    return 1
}

# Unpacks the fetched SRC_VERSION into DIR with Debian's changes applied.
# When the mirror serves the .dsc and the upstream tarball but not Debian's
# own tarball, the upstream tarball alone is unpacked, after its SHA-256 is
# checked against the .dsc's (itself checked by apt against Sources).
kr_wd_unpack() {  # DSC DIR
    local dsc=$1 dir=$2
    rm -rf "$dir"
    if dpkg-source -q -x "$dsc" "$dir" >/dev/null 2>&1; then
        return 0
    fi
    local orig sum
    orig=$(sed -n '/^Checksums-Sha256:/,/^[^ ]/p' "$dsc" | awk '/orig\.tar/ {print $3; exit}')
    sum=$(sed -n '/^Checksums-Sha256:/,/^[^ ]/p' "$dsc" | awk '/orig\.tar/ {print $1; exit}')
    [ -n "$orig" ] && [ -f "$orig" ] || return 1
    echo "$sum  $orig" | sha256sum --quiet -c - || return 1
    kr_wd_log "$dsc: Debian's changes are not on the mirror; building the checked upstream tarball $orig"
    mkdir -p "$dir"
    tar -xf "$orig" -C "$dir" --strip-components=1
}

# One CMake build and install into the prefix: kr_wd_cmake SRCDIR [options]
# Shared libraries with libgcc linked in, so that only the DLLs themselves
# go beside korvel.exe.
kr_wd_cmake() {
    local src=$1
    shift
    cmake -S "$src" -B "$src/build-win" -G Ninja --log-level=ERROR -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$KR_ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DKR_WINDOWS_DEPS_PREFIX="$KR_WD_PREFIX" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$KR_WD_PREFIX" \
        -DCMAKE_SHARED_LINKER_FLAGS="-static-libgcc" \
        -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF "$@"
    cmake --build "$src/build-win" -j "$KR_WD_JOBS"
    cmake --install "$src/build-win"
}

kr_wd_build_zlib() {
    # Debian's source leaves out win32/, whose resource file (the DLL's
    # version block) the MinGW build compiles in: a short one stands in.
    mkdir -p "$1/win32"
    cat >"$1/win32/zlib1.rc" <<'EOF'
#include <winver.h>
#include "../zlib.h"
VS_VERSION_INFO VERSIONINFO
FILEVERSION ZLIB_VER_MAJOR, ZLIB_VER_MINOR, ZLIB_VER_REVISION, 0
PRODUCTVERSION ZLIB_VER_MAJOR, ZLIB_VER_MINOR, ZLIB_VER_REVISION, 0
FILETYPE VFT_DLL
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904E4"
    BEGIN
      VALUE "FileDescription", "zlib data compression library\0"
      VALUE "FileVersion", ZLIB_VERSION "\0"
      VALUE "OriginalFilename", "zlib1.dll\0"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x0409, 1252
  END
END
EOF
    kr_wd_cmake "$1" -DINSTALL_PKGCONFIG_DIR="$KR_WD_PREFIX/lib/pkgconfig"
    # The static archive would be picked before the import library.
    rm -f "$KR_WD_PREFIX/lib/libzlibstatic.a"
}

kr_wd_build_libpng1.6() {
    kr_wd_cmake "$1" -DPNG_SHARED=ON -DPNG_STATIC=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_ROOT="$KR_WD_PREFIX"
}

kr_wd_build_libjpeg-turbo() {
    # The 62 interface, as Debian's libjpeg62-turbo; no TurboJPEG, no tools.
    kr_wd_cmake "$1" -DENABLE_SHARED=ON -DENABLE_STATIC=OFF -DWITH_TURBOJPEG=OFF \
        -DWITH_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
    # Its command-line tools are always built; the game has no use for them.
    rm -f "$KR_WD_PREFIX"/bin/{cjpeg,djpeg,jpegtran,rdjpgcom,wrjpgcom}.exe
}

kr_wd_build_libogg() {
    # The export list's LIBRARY line names the DLL ogg.dll, which the build
    # does not make (libogg.dll): the linker's name is taken instead.
    sed -i '/^LIBRARY/d' "$1"/win32/*.def
    kr_wd_cmake "$1" -DINSTALL_DOCS=OFF
}

kr_wd_build_libvorbis() {
    # GNU ld takes no bare LIBRARY line in an export list (MSVC's link does).
    sed -i '/^LIBRARY$/d' "$1"/win32/*.def
    kr_wd_cmake "$1" -DCMAKE_PREFIX_PATH="$KR_WD_PREFIX"
}

kr_wd_build_libsndfile() {
    # The game reads WAV only: no FLAC, Ogg, Opus or MPEG codecs, no programs.
    kr_wd_cmake "$1" -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DBUILD_PROGRAMS=OFF \
        -DBUILD_EXAMPLES=OFF -DBUILD_REGTEST=OFF -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF \
        -DENABLE_PACKAGE_CONFIG=ON
}

kr_wd_build_libsdl2() {
    kr_wd_cmake "$1" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON
    # The game keeps its own entry point and its own subsystem (it is a
    # console program as well as a window): the link line is the library
    # alone, and SDL_main is not asked for.
    # shellcheck disable=SC2016
    sed -i -e 's/^Libs: .*/Libs: -L${libdir} -lSDL2/' \
        -e 's/^Cflags: \(.*\)/Cflags: \1 -DSDL_MAIN_HANDLED/' "$KR_WD_PREFIX/lib/pkgconfig/sdl2.pc"
}

kr_wd_build_libepoxy() {
    local src=$1 cross=$1/cross.txt
    cat >"$cross" <<EOF
[binaries]
c = '$KR_WD_TRIPLE-gcc-posix'
ar = '$KR_WD_TRIPLE-ar'
strip = '$KR_WD_TRIPLE-strip'
windres = '$KR_WD_TRIPLE-windres'
pkgconfig = 'pkg-config'

[built-in options]
c_link_args = ['-static-libgcc']

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
    # WGL only: the game's window context comes from SDL through WGL.
    PKG_CONFIG_LIBDIR="$KR_WD_PREFIX/lib/pkgconfig" meson setup "$src/build-win" "$src" \
        --cross-file "$cross" --prefix "$KR_WD_PREFIX" --libdir lib --buildtype release \
        -Ddefault_library=shared -Degl=no -Dglx=no -Dx11=false -Dtests=false -Ddocs=false
    ninja -C "$src/build-win" -j "$KR_WD_JOBS"
    meson install -C "$src/build-win"
}

kr_wd_build_imgui() {
    # Debian's own library: the core, the standard-library helpers and the
    # demo, static, headers in include/imgui. Its font rasteriser and
    # rectangle packer are the stb headers of the Linux build, compiled in
    # here (Debian links its shared libstb, which has no Windows build).
    local src=$1 out=$1/build-win f objs=()
    mkdir -p "$out"
    for f in imgui.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp imgui_demo.cpp \
        misc/cpp/imgui_stdlib.cpp; do
        "$KR_WD_TRIPLE-g++-posix" -O2 -DNDEBUG -I"$src" \
            -DIMGUI_STB_RECT_PACK_FILENAME='<stb/stb_rect_pack.h>' \
            -DIMGUI_STB_TRUETYPE_FILENAME='<stb/stb_truetype.h>' \
            -I"$KR_WD_PREFIX/include" -c "$src/$f" -o "$out/$(basename "$f" .cpp).o" &
        objs+=("$out/$(basename "$f" .cpp).o")
    done
    wait
    rm -f "$KR_WD_PREFIX/lib/libimgui.a"
    "$KR_WD_TRIPLE-ar" rcs "$KR_WD_PREFIX/lib/libimgui.a" "${objs[@]}"
    mkdir -p "$KR_WD_PREFIX/include/imgui/backends" "$KR_WD_PREFIX/lib/pkgconfig"
    install -m 0644 "$src"/*.h "$src"/misc/cpp/*.h "$KR_WD_PREFIX/include/imgui/"
    install -m 0644 "$src"/backends/*.h "$KR_WD_PREFIX/include/imgui/backends/"
    local version
    version=$(sed -n 's/^#define IMGUI_VERSION *"\(.*\)"/\1/p' "$src/imgui.h")
    sed -e "s|@prefix@|$KR_WD_PREFIX|" -e 's|@libdir@|lib|' -e 's|@includedir@|include/imgui|' \
        -e "s|@version@|$version|" "$src/imgui.pc.in" >"$KR_WD_PREFIX/lib/pkgconfig/imgui.pc"
}

# The stb headers: Linux's arch-independent ones, copied so that the prefix
# alone is the include root of a Windows build; a pkg-config file of their
# own, header-only here, as imgui.pc asks for it.
kr_wd_install_stb() {
    mkdir -p "$KR_WD_PREFIX/include/stb" "$KR_WD_PREFIX/lib/pkgconfig" \
        "$KR_WD_PREFIX/share/licenses/libstb"
    cp /usr/include/stb/*.h "$KR_WD_PREFIX/include/stb/"
    cp /usr/share/doc/libstb-dev/copyright "$KR_WD_PREFIX/share/licenses/libstb/copyright"
    cat >"$KR_WD_PREFIX/lib/pkgconfig/stb.pc" <<EOF
prefix=$KR_WD_PREFIX
includedir=\${prefix}/include/stb

Name: stb
Description: single-file image and audio processing libraries for C/C++ (headers)
Version: 0.0
Cflags: -I\${includedir}
EOF
}

# The licence texts of one unpacked source: Debian's copyright file and the
# upstream ones.
kr_wd_install_licences() {  # SRC DIR
    local dest=$KR_WD_PREFIX/share/licenses/$1 f
    rm -rf "$dest"
    mkdir -p "$dest"
    [ -f "$2/debian/copyright" ] && cp "$2/debian/copyright" "$dest/copyright"
    for f in "$2"/COPYING* "$2"/LICENSE* "$2"/LICENCE* "$2"/README.ijg; do
        [ -f "$f" ] && cp "$f" "$dest/"
    done
    return 0
}

# What decides whether a library is built again: its version, its recipe
# (this script's functions it runs), the compilers and the stamps of the
# libraries it is built against.
kr_wd_key() {  # SRC VERSION DEPS...
    local src=$1 version=$2 d
    shift 2
    {
        echo "$version"
        declare -f "kr_wd_build_$src" kr_wd_cmake kr_wd_install_licences
        "$KR_WD_TRIPLE-gcc-posix" --version | head -n1
        cat "$KR_ROOT/cmake/mingw-w64-x86_64.cmake"
        for d in "$@"; do cat "$KR_WINDOWS_DEPS/stamps/$d"; done
    } | sha256sum | cut -d' ' -f1
}

kr_windows_deps() {
    local stamps=$KR_WINDOWS_DEPS/stamps work=$KR_WINDOWS_DEPS/work updated=0 entry
    mkdir -p "$stamps" "$work" "$KR_WD_PREFIX"
    local stb_version
    stb_version=$(dpkg-query -W -f='${Version}' libstb-dev)
    if [ "$(cat "$stamps/libstb" 2>/dev/null)" != "$stb_version" ]; then
        kr_wd_install_stb
        echo "$stb_version" >"$stamps/libstb"
    fi
    for entry in "${KR_WD_LIBS[@]}"; do
        # shellcheck disable=SC2086
        set -- $entry
        local src=$1 dev=$2 wanted
        shift 2
        wanted=$(dpkg-query -W -f='${source:Version}' "$dev")
        # A version already fetched for this wanted one (the archive may
        # carry only a later revision) is reused without asking apt.
        local version
        version=$(cat "$stamps/$src.version" 2>/dev/null || true)
        if [ "${version%% *}" = "$wanted" ]; then
            version=${version#* }
        else
            version=""
        fi
        if [ -n "$version" ] && [ "$(cat "$stamps/$src" 2>/dev/null)" = "$(kr_wd_key "$src" "$version" "$@")" ]; then
            continue
        fi
        local dir=$work/$src start=$SECONDS
        mkdir -p "$dir"
        if [ "$updated" = 0 ]; then
            kr_wd_apt_update
            updated=1
            if [ -z "$KR_WD_JOBS" ]; then
                local available
                read -r KR_WD_JOBS available < <(kr_build_jobs 2)
                kr_wd_log "building with $KR_WD_JOBS jobs ($available GB available)"
            else
                kr_wd_log "building with $KR_WD_JOBS jobs (KR_WINDOWS_DEPS_JOBS)"
            fi
        fi
        if ! version=$(cd "$dir" && kr_wd_fetch_matching "$src" "$wanted"); then
            kr_wd_log "cannot fetch the source of $src $wanted from deb.debian.org"
            return 1
        fi
        local dsc
        dsc=$(cd "$dir" && ls "${src}_${version#*:}.dsc")
        (cd "$dir" && kr_wd_unpack "$dsc" source) || {
            kr_wd_log "$src $version: the fetched source does not match its checksums"
            return 1
        }
        kr_wd_log "building $src $version"
        # The recipe's output goes to a log, shown when it fails.
        set +e
        (
            set -e
            "kr_wd_build_$src" "$dir/source"
        ) >"$dir/build.log" 2>&1
        local status=$?
        set -e
        if [ "$status" -ne 0 ]; then
            tail -n 40 "$dir/build.log" >&2
            kr_wd_log "$src $version failed to build (the whole log: $dir/build.log)"
            return 1
        fi
        kr_wd_install_licences "$src" "$dir/source"
        rm -rf "$dir/source"
        echo "$wanted $version" >"$stamps/$src.version"
        kr_wd_key "$src" "$version" "$@" >"$stamps/$src"
        kr_wd_log "$src $version built in $((SECONDS - start)) s"
    done
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    if [ "${1:-}" = "--prefix" ]; then
        echo "$KR_WD_PREFIX"
        exit 0
    fi
    # shellcheck source=tools/deps.sh
    source "$KR_ROOT/tools/deps.sh"
    kr_install_packages "${KR_WINDOWS_PACKAGES[@]}" "${KR_WINDOWS_DEPS_PACKAGES[@]}"
    kr_windows_deps
    echo "$KR_WD_PREFIX"
fi

# Sourced by the build scripts after they set $root: the generator (Ninja when
# the machine has it) and the compiler launcher. ccache, when the machine has
# it, lets a second build folder (or a fresh clone next to an earlier one)
# reuse what was compiled before.
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}"
fi

# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by scripts/format-tree and scripts/check-tree: which files of the tree are sources of
# each kind, and the licence line each kind carries at its top. Source it from the tree's root.
spdx='SPDX-License-Identifier: GPL-3.0-or-later'
clang_format=${CLANG_FORMAT:-clang-format}

# The tree's files, committed or new (never the ignored build folders), one per line.
tree_files() {
  git ls-files --cached --others --exclude-standard | while IFS= read -r f; do
    [ -f "$f" ] && [ ! -L "$f" ] && printf '%s\n' "$f"
  done
}

# The kind of a file: cpp, cmake, shell, or nothing for a file that carries no licence line.
file_kind() {
  case "$1" in
    *.cpp | *.cc | *.cxx | *.h | *.hh | *.hpp) echo cpp ;;
    CMakeLists.txt | */CMakeLists.txt | *.cmake | *.cmake.in) echo cmake ;;
    *.sh) echo shell ;;
    *) head -n1 "$1" | grep -Eq '^#!.*[/ ](ba|da)?sh( |$)' && echo shell || true ;;
  esac
}

spdx_line() { # KIND: the licence line as a comment of that kind
  case "$1" in
    cpp) echo "// $spdx" ;;
    *) echo "# $spdx" ;;
  esac
}

# The line number the licence line belongs on: the first, or the one after a shell's "#!".
spdx_line_number() {
  if [ "$2" = shell ] && head -n1 "$1" | grep -q '^#!'; then echo 2; else echo 1; fi
}

has_spdx() { # FILE KIND
  [ "$(sed -n "$(spdx_line_number "$1" "$2")p" "$1")" = "$(spdx_line "$2")" ]
}

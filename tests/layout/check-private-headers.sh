#!/usr/bin/env bash
# The check that a library's _Imp.h stays its own (cmake/OxaPrivateHeaders.cmake), on small trees
# of its own: each case is a tree of libraries, the exceptions given, and what the check must say.
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FEIL: $*"; exit 1; }

# A tree with two libraries, lib/a (with a folder below it that is part of it) and lib/b.
make_tree() {
  local tree=$1
  mkdir -p "$tree/lib/a/db" "$tree/lib/b"
  touch "$tree/lib/a/CMakeLists.txt" "$tree/lib/b/CMakeLists.txt"
  printf '#pragma once\nclass A {};\n' >"$tree/lib/a/A.h"
  printf '#pragma once\n#include "A.h"\nclass TA {};\n' >"$tree/lib/a/A_Imp.h"
  printf '#pragma once\nclass TAdb {};\n' >"$tree/lib/a/db/Db_Imp.h"
  printf '#include "A_Imp.h"\n#include "db/Db_Imp.h"\n' >"$tree/lib/a/A_Imp.cpp"
  printf '#include "Db_Imp.h"\n' >"$tree/lib/a/db/Db_Imp.cpp"
  printf '#pragma once\nclass TB {};\n' >"$tree/lib/b/B_Imp.h"
  printf '#include "A.h"\n#include "B_Imp.h"\n' >"$tree/lib/b/B.cpp"
}

# run_case <name> <expected status> <pattern the output must hold, or empty> <exceptions> <set-up>
run_case() {
  local name=$1 expected=$2 pattern=$3 exceptions=$4 setup=$5
  local tree="$work/$name"
  make_tree "$tree"
  (cd "$tree" && eval "$setup")
  local status=0 out
  out=$(cmake -DOXA_PRIVATE_HEADERS_ROOT="$tree/lib" -DOXA_PRIVATE_HEADERS_SHARED="$exceptions" -P "$check" 2>&1) ||
    status=$?
  [[ $status -eq $expected ]] || fail "$name: ended with $status, not $expected: $out"
  if [[ -n $pattern ]]; then
    grep -qE -- "$pattern" <<<"$out" || fail "$name: the output lacks '$pattern': $out"
  fi
  if [[ $expected -eq 0 ]]; then
    ! grep -q 'private to' <<<"$out" || fail "$name: named an include: $out"
  fi
}

# Each library including its own, through a folder of its own too: nothing to say.
run_case own 0 '' '' ':'
# Another library's _Imp.h, by name, by a path below its folder, by a path beside the file, or
# as a form's custom widget: named, file and header, with its library.
run_case by_name 1 'lib/b/B.cpp includes A_Imp.h, private to lib/a' '' \
  'printf "#include \"A_Imp.h\"\n" >>lib/b/B.cpp'
run_case by_path 1 'lib/b/B.cpp includes db/Db_Imp.h, private to lib/a' '' \
  'printf "#  include <db/Db_Imp.h>\n" >>lib/b/B.cpp'
run_case beside 1 'lib/b/B.cpp includes \.\./a/A_Imp.h, private to lib/a' '' \
  'printf "#include \"../a/A_Imp.h\"\n" >>lib/b/B.cpp'
run_case form 1 'lib/b/F.ui includes A_Imp.h, private to lib/a' '' \
  'printf "<ui><customwidget><header>A_Imp.h</header></customwidget></ui>\n" >lib/b/F.ui'
# A private part of a library (_Imp<part>.h) is as private as its _Imp.h; another file type
# named alike is no header.
run_case part 1 'lib/b/B.cpp includes A_ImpDrag.h, private to lib/a' '' \
  'printf "#pragma once\n" >lib/a/A_ImpDrag.h && printf "#include \"A_ImpDrag.h\"\n" >>lib/b/B.cpp'
run_case not_a_part 0 '' '' \
  'printf "#pragma once\n" >lib/a/A_Imp.hpp && printf "#include \"A_Imp.hpp\"\n" >>lib/b/B.cpp'
# A declaration header that includes its library's _Imp.h shows it to another library including
# the declaration header; its own library may include it.
run_case showing 1 'lib/b/B.cpp includes Show.h, which shows A_Imp.h, private to lib/a' '' \
  'printf "#pragma once\n#include \"A_Imp.h\"\n" >lib/a/Show.h && printf "#include \"Show.h\"\n" >>lib/b/B.cpp'
run_case showing_own 0 '' '' \
  'printf "#pragma once\n#include \"A_Imp.h\"\n" >lib/a/Show.h && printf "#include \"Show.h\"\n" >>lib/a/A_Imp.cpp'
# A header naming it in a comment only is no include.
run_case comment 0 '' '' 'printf "// TA lives in A_Imp.h\n" >>lib/b/B.cpp'
# Every fault is named, not only the first.
run_case all 1 'lib/a/A_Imp.cpp includes B_Imp.h' '' \
  'printf "#include \"A_Imp.h\"\n" >>lib/b/B.cpp; printf "#include \"B_Imp.h\"\n" >>lib/a/A_Imp.cpp'
# An exception lets the named library include the header, and no other.
run_case excepted 0 '' 'A_Imp.h;b' 'printf "#include \"A_Imp.h\"\n" >>lib/b/B.cpp'
run_case excepted_elsewhere 1 'lib/c/C.cpp includes A_Imp.h' 'A_Imp.h;b' \
  'mkdir lib/c && touch lib/c/CMakeLists.txt && printf "#include \"A_Imp.h\"\n" >lib/c/C.cpp &&
   printf "#include \"A_Imp.h\"\n" >>lib/b/B.cpp'
# An exception nobody needs is reported, so that the list shrinks.
run_case stale 0 'b no longer includes A_Imp.h' 'A_Imp.h;b' ':'
echo "ok"

#!/usr/bin/env bash
# Counts the mutable variables of static storage that the program's own sources define:
# file-scope variables (namespace scope, anonymous namespaces and static data members
# included) and function-local statics (singletons such as `static Store s; return s;`).
# A variable counts when it is neither const nor constexpr (an array counts when its
# elements are not const); `thread_local` ones count too. Each definition counts once,
# however many translation units see it (a variable defined in a header).
#
#   bash tools/count_state.sh [build-folder] [folders...]
#
# It reads the compile commands of the build folder (default build-test; any configured
# build has them) and runs clang-query (Debian clang-tools) over every source file of the
# folders named (default: every folder of the program, the engine from sources/ to
# graphics/ and the window side: platform/, framework/, windows/, textwindows/, wizards/
# and app/). It prints every variable found, then the counts by folder and the
# totals. VOSK_COUNT_JOBS sets how many files are read at once (default 6).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${1:-build-test}
shift || true
folders=("$@")
if [ ${#folders[@]} -eq 0 ]; then
  folders=(sources core numeric eval language regression nonlinear tsmodels tsstats formats
           instructions graphics platform framework windows textwindows wizards app)
fi
command -v clang-query >/dev/null || { echo "clang-query not found (apt-get install clang-tools)" >&2; exit 1; }
[ -f "$build/compile_commands.json" ] || { echo "$build/compile_commands.json not found: configure $build first" >&2; exit 1; }

pattern=$(IFS='|'; echo "${folders[*]}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/query" <<'EOF'
set output diag
m varDecl(isDefinition(), hasGlobalStorage(), unless(isStaticLocal()), unless(hasType(isConstQualified())), unless(isConstexpr()), unless(hasType(referenceType())), unless(hasType(arrayType(hasElementType(isConstQualified()))))).bind("filescope")
m varDecl(isStaticLocal(), unless(hasType(isConstQualified())), unless(isConstexpr()), unless(hasType(arrayType(hasElementType(isConstQualified()))))).bind("local")
EOF

# The translation units of the folders, from the compile commands.
python3 - "$build/compile_commands.json" "$root" "$pattern" >"$work/files" <<'EOF'
import json, os, re, sys
db, root, pattern = sys.argv[1], sys.argv[2], sys.argv[3]
wanted = re.compile(r"^(%s)/" % pattern)
seen = set()
for entry in json.load(open(db)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    rel = os.path.relpath(path, root)
    if wanted.match(rel) and rel not in seen:
        seen.add(rel)
        print(path)
EOF

xargs -a "$work/files" -P "${VOSK_COUNT_JOBS:-6}" -I{} \
  sh -c 'clang-query -p "$1" -f "$2" "$3" 2>/dev/null | grep "binds here" || true' _ "$build" "$work/query" {} \
  >"$work/matches"

# "path:line:col: note: "kind" binds here" -> kind, relative path, line; the definitions of
# the counted folders only, each once.
python3 - "$work/matches" "$root" "$pattern" <<'EOF'
import collections, os, re, sys
matches, root, pattern = sys.argv[1], sys.argv[2], sys.argv[3]
wanted = re.compile(r"^(%s)/" % pattern)
line_re = re.compile(r'^(.*?):(\d+):(\d+): note: "(filescope|local)" binds here')
found = {}
for text in open(matches):
    m = line_re.match(text)
    if not m:
        continue
    rel = os.path.relpath(os.path.normpath(m.group(1)), root)
    if not wanted.match(rel):
        continue
    found[(rel, int(m.group(2)), int(m.group(3)))] = m.group(4)
source_lines = {}
def source(rel, line):
    if rel not in source_lines:
        source_lines[rel] = open(os.path.join(root, rel), errors="replace").read().split("\n")
    return source_lines[rel][line - 1].strip()
counts = collections.defaultdict(lambda: [0, 0])
for (rel, line, col), kind in sorted(found.items()):
    print("%-9s %s:%d: %s" % (kind, rel, line, source(rel, line)))
    counts[rel.split("/")[0]][0 if kind == "filescope" else 1] += 1
print()
print("%-14s %10s %10s" % ("folder", "file-scope", "local"))
total = [0, 0]
for folder in sorted(counts):
    fs, lo = counts[folder]
    total[0] += fs
    total[1] += lo
    print("%-14s %10d %10d" % (folder, fs, lo))
print("%-14s %10d %10d" % ("total", total[0], total[1]))
EOF

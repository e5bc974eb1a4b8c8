"""Writes bindings/code_order.txt: the code sections of the functions that a
PDF conversion runs, in the order the linker should place them first in the
module.

Code is mapped in from the module file in blocks of several pages around each
page that runs, so functions that run together are best placed together: a
plain text PDF then maps in the code it runs and little else. The list holds
first the functions that a generated text PDF runs (long enough to take the
long-document path that keeps pages packed), then those that the
corpus PDFs run besides. Names that no longer exist are ignored by the linker
and new functions are placed after the listed ones, so a stale list costs
memory, never correctness; run this again after large changes to the PDF
path.

Needs valgrind (callgrind). Usage, from the repository root after `make build`:
  python3.12 bench/code_order.py [corpus_dir]
"""

import glob
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..")
MODULE_DIR = os.path.join(ROOT, "build", "bindings")
OUT = os.path.join(ROOT, "bindings", "code_order.txt")

CHILD = r'''
import sys
sys.path.insert(0, sys.argv[1])
import _tarnwick
for path in sys.argv[2:]:
    try:
        _tarnwick.markdown_from_bytes(open(path, "rb").read())
    except Exception:
        pass
'''


def functions_run(paths):
    """The mangled names of the module's functions that ran converting `paths`."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + out,
                        sys.executable, "-c", CHILD, MODULE_DIR] + paths,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        text = open(out, encoding="utf-8", errors="replace").read()
    # Compressed names: "ob=(n) path" and "fn=(n) name" name an id once, then
    # "(n)" alone repeats it. A function with cost lines under the module ran.
    objects, names = {}, {}
    ran, seen = [], set()
    current_ob = None
    in_module = False
    for line in text.splitlines():
        m = re.match(r"^(c?ob|c?fn)=(?:\((\d+)\))?\s*(.*)$", line)
        if not m:
            continue
        kind, ident, name = m.groups()
        table = objects if kind.endswith("ob") else names
        if ident and name:
            table[ident] = name
        resolved = table.get(ident, name) if ident else name
        if kind == "ob":
            current_ob = resolved
        elif kind == "fn":
            in_module = current_ob is not None and current_ob.endswith("_tarnwick.abi3.so")
            # "name'2" is the same function called recursively; a bare address
            # names no section.
            resolved = re.sub(r"'\d+$", "", resolved)
            if in_module and not resolved.startswith("0x") and resolved not in seen:
                seen.add(resolved)
                ran.append(resolved)
    return ran


def with_aliases(order, module):
    """`order` with, after each name, the other names of the same code: a
    constructor or destructor is called by one name (C1, D1) and sits in the
    section of another (C2, D2), and the linker orders sections by name."""
    out = subprocess.run(["nm", "--defined-only", module], check=True, capture_output=True, text=True).stdout
    at, names = {}, {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "tTwW":
            at[parts[2]] = parts[0]
            names.setdefault(parts[0], []).append(parts[2])
    result, seen = [], set()
    for name in order:
        for same in [name] + sorted(names.get(at.get(name), [])):
            if same not in seen:
                seen.add(same)
                result.append(same)
    return result


def main():
    sys.path.insert(0, MODULE_DIR)
    sys.path.insert(0, HERE)
    sys.path.insert(0, os.path.join(ROOT, "tests", "python"))
    from fixtures import find_shared
    from pdf_inspect import text_document
    corpus = sys.argv[1] if len(sys.argv) > 1 else (find_shared("corpus/pdf")
                                                    or os.path.join(ROOT, "..", "shared", "corpus", "pdf"))
    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "text.pdf")
        with open(plain, "wb") as f:
            f.write(text_document(100))
        first = functions_run([plain])
    rest = functions_run(sorted(glob.glob(os.path.join(corpus, "**", "*.pdf"), recursive=True)))
    known = set(first)
    order = with_aliases(first + [f for f in rest if f not in known], os.path.join(MODULE_DIR, "_tarnwick.abi3.so"))
    with open(OUT, "w") as f:
        f.write("".join(".text.%s\n" % name for name in order))
    print("%d functions (%d from the plain text PDF) written to %s" % (len(order), len(first), OUT))


if __name__ == "__main__":
    main()

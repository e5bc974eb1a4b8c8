"""Smoke run over the shared corpus of real documents: every reader entry
point on every file, each file in its own interpreter so that a crash or a
hang fails that file alone and anything the library writes to fd 1 or 2 is
seen. Only files in broken/ (and the few listed in REFUSED) may be refused,
and only with ValueError."""

import json
import os
import signal
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

import pytest

from fixtures import find_shared

SUBDIRS = ("docx", "xlsx", "pptx", "pdf", "csv", "broken")
# A conversion that runs this long is taken for a hang; the slowest file
# converts in a few seconds.
HANG_SECONDS = 300
# Address space of the child: a blow-up becomes MemoryError, not a dead machine.
CHILD_MEMORY_BYTES = 4 << 30

# Files outside broken/ that are rightly refused, with the exact refusal.
# The CSV ones are not UTF-8 (Shift JIS, Latin-1, Windows-1252); the PDFs
# need a password that is not empty.
REFUSED = {
    "markitdown__test_mskanji.csv":
        "CSV parse error: CSV parse error: record 0 (line 1, field: 0, byte: 0): invalid utf-8: "
        "invalid UTF-8 in field 0 near byte index 0",
    "messytables__211.csv":
        "CSV parse error: CSV parse error: record 76 (line 77, field: 55, byte: 85190): "
        "invalid utf-8: invalid UTF-8 in field 55 near byte index 181",
    "messytables__sparse_with_column_errors.csv":
        "CSV parse error: CSV parse error: record 1 (line 2, field: 1, byte: 31): invalid utf-8: "
        "invalid UTF-8 in field 1 near byte index 2",
    "pdfplumber__password-example.pdf": "PDF is encrypted",
    "pdfsamples__libreoffice-writer-password.pdf": "PDF is encrypted",
}

# Faults found here that their owners still have to fix: name -> reason.
KNOWN_FAULTS = {}


CORPUS = find_shared("corpus")


def corpus_files():
    if CORPUS is None:
        return []
    files = []
    for sub in SUBDIRS:
        folder = os.path.join(CORPUS, sub)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            if ".expected." in name or not os.path.isfile(os.path.join(folder, name)):
                continue
            files.append(os.path.join(sub, name))
    return files


def calls_for(path):
    """(label, function name, positional args, keyword args) for one file."""
    ext = os.path.splitext(path)[1].lower().lstrip(".")
    calls = []
    if ext in ("csv", "psv", "tsv"):
        calls.append(("markdown", "markdown_from_bytes", (), {"format": "csv"}))
        calls.append(("ir_json", "extract_ir_json", (), {"format": "csv"}))
        calls.append(("docling", "docling_from_bytes", (), {"format": "csv"}))
        return calls
    fmt = {"xlsm": "xlsx"}.get(ext, ext)
    calls.append(("markdown", "markdown_from_bytes", (), {"format": fmt}))
    calls.append(("ir_json", "extract_ir_json", (), {"format": fmt}))
    calls.append(("docling", "docling_from_bytes", (), {"format": fmt}))
    if fmt == "pdf":
        calls.append(("inspect", "inspect_pdf_json", (), {}))
    if fmt == "xlsx":
        calls.append(("tables", "extract_tables_ir_json", (), {}))
        calls.append(("sheet_names", "extract_sheet_names", (), {}))
    return calls


def run_calls(path):
    """In the child: every call on the file; label -> "ok" or "<Type>: text".
    JSON results are parsed, so malformed JSON counts as a fault."""
    import _tarnwick

    with open(path, "rb") as f:
        data = f.read()
    out = {}
    for label, fn, args, kwargs in calls_for(path):
        try:
            result = getattr(_tarnwick, fn)(data, *args, **kwargs)
            if fn.endswith("_json") or fn == "docling_from_bytes":
                json.loads(result)
            elif fn == "extract_sheet_names":
                assert isinstance(result, list) and all(isinstance(s, str) for s in result)
            else:
                assert isinstance(result, str)
            out[label] = "ok"
        except BaseException as e:  # PanicException derives from BaseException
            out[label] = f"{type(e).__name__}: {e}"
    return out


def convert_in_child(rel):
    """Runs run_calls for corpus file `rel` in a fresh interpreter. Returns
    (outcomes or None, returncode or "hang", stdout bytes, stderr bytes)."""
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(p for p in sys.path if p))
    with tempfile.TemporaryDirectory() as tmp:
        result_path = os.path.join(tmp, "result.json")
        try:
            proc = subprocess.run(
                [sys.executable, os.path.abspath(__file__), os.path.join(CORPUS, rel), result_path],
                capture_output=True, env=env, timeout=HANG_SECONDS)
        except subprocess.TimeoutExpired as e:
            return None, "hang", e.stdout or b"", e.stderr or b""
        outcomes = None
        if os.path.exists(result_path):
            with open(result_path, encoding="utf-8") as f:
                outcomes = json.load(f)
        return outcomes, proc.returncode, proc.stdout, proc.stderr


@pytest.fixture(scope="module")
def converted(request):
    """The outcomes of every selected file, a few children at a time: the
    files are independent, and one by one they take minutes."""
    rels = [item.callspec.params["rel"] for item in request.session.items
            if getattr(item, "callspec", None) is not None
            and item.module is request.module and "rel" in item.callspec.params]
    with ThreadPoolExecutor(max_workers=min(4, os.cpu_count() or 1)) as pool:
        return dict(zip(rels, pool.map(convert_in_child, rels)))


def _params():
    params = []
    for rel in corpus_files():
        name = os.path.basename(rel)
        marks = []
        if name in KNOWN_FAULTS:
            marks.append(pytest.mark.xfail(strict=False, reason=KNOWN_FAULTS[name]))
        params.append(pytest.param(rel, id=name, marks=marks))
    return params


if __name__ != "__main__" and CORPUS is None:
    pytest.skip("no shared/corpus folder in any parent directory of the tests",
                allow_module_level=True)


@pytest.mark.parametrize("rel", _params())
def test_corpus_file_converts_quietly(rel, converted):
    outcomes, rc, out, err = converted[rel]
    if rc == "hang":
        pytest.fail(f"{rel}: no result after {HANG_SECONDS} s (hang)")
    if rc < 0:
        pytest.fail(f"{rel}: killed by {signal.Signals(-rc).name}; stderr: {err[-2000:]!r}")
    assert rc == 0 and outcomes is not None, f"{rel}: exit {rc}; stderr: {err[-2000:]!r}"
    assert out == b"", f"{rel}: wrote to stdout: {out[:500]!r}"
    assert err == b"", f"{rel}: wrote to stderr: {err[:500]!r}"

    name = os.path.basename(rel)
    broken = rel.startswith("broken" + os.sep)
    for label, outcome in outcomes.items():
        if outcome == "ok":
            continue
        assert outcome.startswith("ValueError: "), f"{label}: {outcome}"
        if broken:
            assert len(outcome) > len("ValueError: "), f"{label}: empty error text"
        else:
            assert outcome == f"ValueError: {REFUSED.get(name)}", f"{label}: {outcome}"


if __name__ == "__main__":
    # Child mode: python test_corpus.py <document> <result file>.
    import resource

    resource.setrlimit(resource.RLIMIT_AS, (CHILD_MEMORY_BYTES, CHILD_MEMORY_BYTES))
    result = run_calls(sys.argv[1])
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        json.dump(result, f)
